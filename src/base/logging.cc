#include "base/logging.h"

#include <android/log.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/log_sink.h"
#include "base/string_printf.h"

namespace base_logging {
namespace {

constexpr char kTag[] = "native";

const char* Basename(const char* path) {
  const char* const slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

int AndroidPriority(LogSeverity severity, int verbosity) {
  if (severity == FATAL) return ANDROID_LOG_FATAL;
  if (severity == ERROR) return ANDROID_LOG_ERROR;
  if (severity == WARNING) return ANDROID_LOG_WARN;
  if (verbosity >= 2) return ANDROID_LOG_VERBOSE;
  return verbosity == 1 ? ANDROID_LOG_DEBUG : ANDROID_LOG_INFO;
}

}  // namespace

const char* LogSeverityName(int severity) {
  constexpr const char* kNames[] = {"INFO", "WARNING", "ERROR", "FATAL"};
  return severity >= INFO && severity <= FATAL ? kNames[severity] : "UNKNOWN";
}

// These may throw std::bad_alloc: the stream catches it, and the text ends there.
std::streamsize LogMessage::MessageStreamBuffer::xsputn(const char* characters,
                                                        std::streamsize count) {
  text_->append(characters, count);
  return count;
}

std::streambuf::int_type LogMessage::MessageStreamBuffer::overflow(int_type character) {
  if (character != traits_type::eof()) text_->push_back(traits_type::to_char_type(character));
  return traits_type::not_eof(character);
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity) noexcept
    : saved_errno_(errno),
      path_(file),
      basename_(Basename(file)),
      line_(line),
      severity_(severity) {
  stream_.setf(std::ios_base::showbase);
}

LogMessage::LogMessage(const char* file, int line, std::string_view check_message) noexcept
    : LogMessage(file, line, FATAL) {
  stream_ << "Check failed: " << check_message << ' ';
}

LogMessage::~LogMessage() {
  Flush();
  if (severity_ == FATAL) std::abort();
  errno = saved_errno_;
}

FatalLogMessage::~FatalLogMessage() {
  Flush();
  std::abort();
}

LogMessage& LogMessage::operator<<(const char* text) noexcept {
  stream_ << text;
  return *this;
}

LogMessage& LogMessage::SetVerbosity(int verbosity) {
  verbosity_ = std::max(verbosity, 0);
  return *this;
}

LogMessage& LogMessage::AppendErrno() {
  append_errno_ = true;
  return *this;
}

LogMessage& LogMessage::SetOutputList(std::vector<std::string>* list) {
  output_list_ = list;
  return *this;
}

LogMessage& LogMessage::SetOutputString(std::string* copy) {
  output_string_ = copy;
  return *this;
}

void LogMessage::Flush() noexcept {
  try {
    Deliver();
  } catch (const std::bad_alloc&) {
    // Failures are often logged just when memory has run out. As much as fits here still gets out.
    char line[256];
    std::snprintf(line, sizeof(line), "%.60s:%d %.180s\n", basename_, line_, text_.c_str());
    Write(line);
  }
}

void LogMessage::Deliver() {
  if (append_errno_)
    text_ += StringPrintf(": %s [%d]", StrError(saved_errno_).c_str(), saved_errno_);
  if (output_list_ != nullptr) {
    output_list_->push_back(text_);
    return;
  }
  if (output_string_ != nullptr) *output_string_ = text_;
  Write(StringPrintf("%s:%d %s\n", basename_, line_, text_.c_str()).c_str());
  SendToLogSinks({path_, basename_, line_, severity_, verbosity_, text_});
}

void LogMessage::Write(const char* line) const {
  __android_log_write(AndroidPriority(severity_, verbosity_), kTag, line);
  // One call holds the stream's lock throughout, so lines of different threads never mix.
  std::fprintf(stderr, "%s : %s", kTag, line);
  if (severity_ == FATAL) __android_log_write(ANDROID_LOG_FATAL, kTag, "terminating.\n");
}

}  // namespace base_logging
