#include "platform/log_stand_in.h"

#include <android/log.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

constexpr size_t kMaxLineBytes = 1024;

std::atomic<LogWriter> redirected_writer{nullptr};

void WriteToStandardError(int /*priority*/, const char* tag, const char* text) {
  // Whoever logs under this tag copies the line to standard error itself.
  if (std::strcmp(tag, "native") == 0) return;
  const size_t length = std::strlen(text);
  const bool ends_line = length > 0 && text[length - 1] == '\n';
  std::fprintf(stderr, "%s : %s%s", tag, text, ends_line ? "" : "\n");
}

}  // namespace

void RedirectLog(LogWriter writer) { redirected_writer = writer; }

}  // namespace platform

int __android_log_write(int priority, const char* tag, const char* text) {
  const platform::LogWriter writer = platform::redirected_writer;
  (writer != nullptr ? writer : platform::WriteToStandardError)(priority, tag, text);
  return 1;
}

int __android_log_vprint(int priority, const char* tag, const char* format, va_list arguments) {
  char text[platform::kMaxLineBytes];
  std::vsnprintf(text, sizeof(text), format, arguments);
  return __android_log_write(priority, tag, text);
}
