/*
 * Formats into a stack buffer first and turns to the heap only for text that does not fit, so the
 * arguments may be read twice. StringPrintf is built on StringAppendV, and StrError uses
 * StringPrintf for codes that strerror_r gives no text.
 */
#include "base/string_printf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "absl/cleanup/cleanup.h"

namespace {

__attribute__((format(printf, 3, 0))) int FormatCopy(char* buffer, size_t size, const char* format,
                                                     va_list arguments) {
  // vsnprintf uses up the list it is given, and a second pass needs it from the start.
  va_list copy;
  va_copy(copy, arguments);
  const int length = std::vsnprintf(buffer, size, format, copy);
  va_end(copy);
  return length;
}

// A C library has one of two kinds of strerror_r: this one returns a code,
[[maybe_unused]] const char* ErrorText(int result, const char* buffer) {
  return result == 0 ? buffer : "";
}

// and this one the text.
[[maybe_unused]] const char* ErrorText(const char* result, const char* /*buffer*/) {
  return result;
}

}  // namespace

void StringAppendV(std::string* out, const char* format, va_list arguments) {
  char small[1024];
  const int length = FormatCopy(small, sizeof(small), format, arguments);
  if (length < 0) return;
  // With the terminator, 1023 characters just fit in the small buffer, and 1024 need 1025 bytes on
  // the heap.
  const size_t size = static_cast<size_t>(length) + 1;
  if (size <= sizeof(small)) {
    out->append(small, length);
    return;
  }
  const auto large = std::make_unique<char[]>(size);
  const int second_length = FormatCopy(large.get(), size, format, arguments);
  // A longer second result would have been cut off, as when a string argument grew between the
  // passes, so it is dropped.
  if (second_length >= 0 && second_length <= length) out->append(large.get(), second_length);
}

std::string StringPrintf(const char* format, ...) {
  std::string text;
  va_list arguments;
  va_start(arguments, format);
  StringAppendV(&text, format, arguments);
  va_end(arguments);
  return text;
}

std::string StrError(int error) {
  const absl::Cleanup restore_errno = [saved = errno] { errno = saved; };
  char buffer[100] = "";
  // The return type of strerror_r picks the overload at compile time.
  const char* const text = ErrorText(strerror_r(error, buffer, sizeof(buffer)), buffer);
  return *text != '\0' ? text : StringPrintf("Unknown error %d", error);
}
