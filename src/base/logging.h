// The log of the runtime layer and the inference engine:
//
//   LOG(ERROR) << "Unknown storage type " << type;
//
// Each statement writes one line to the Android log, under the tag "native", and to standard error.
// Any thread may log, also while the process exits. Logging never throws and keeps errno.

#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace base_logging {

enum LogSeverity : int { INFO, WARNING, ERROR, FATAL };

// "INFO" to "FATAL", or "UNKNOWN".
const char* LogSeverityName(int severity);

// Collects the text of one statement, and logs it when destroyed. FATAL then aborts.
class LogMessage {
 public:
  // Being cold, statements are compiled for size and moved off their function's main path.
  [[gnu::cold]] LogMessage(const char* file, int line, LogSeverity severity) noexcept;
  // The FATAL message of a failed check.
  [[gnu::cold]] LogMessage(const char* file, int line, std::string_view check_message) noexcept;
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  ~LogMessage();

  LogMessage& operator<<(const char* text) noexcept;

  // Takes whatever a stream does, and writes an enumerator as its number.
  template <typename T>
  [[gnu::noinline]] LogMessage& operator<<(const T& value) {
    if constexpr (std::is_enum_v<T>) {
      stream_ << +static_cast<std::underlying_type_t<T>>(value);
    } else {
      stream_ << value;
    }
    return *this;
  }

  // Lowers the priority of an INFO message: 1 is debug, and 2 or more is verbose.
  LogMessage& SetVerbosity(int verbosity);
  // Ends the text with a description of errno, as it was when the statement began.
  LogMessage& AppendErrno();
  // The text goes to the end of `list` instead of the log.
  LogMessage& SetOutputList(std::vector<std::string>* list);
  // The text goes to `copy` as well as the log.
  LogMessage& SetOutputString(std::string* copy);

 protected:
  void Flush() noexcept;

 private:
  class MessageStreamBuffer : public std::streambuf {
   public:
    explicit MessageStreamBuffer(std::string* text) : text_(text) {}

   private:
    std::streamsize xsputn(const char* characters, std::streamsize count) override;
    int_type overflow(int_type character) override;

    std::string* text_;
  };

  void Deliver();
  void Write(const char* line) const;

  int saved_errno_;
  const char* path_;
  const char* basename_;
  int line_;
  LogSeverity severity_;
  int verbosity_ = -1;
  bool append_errno_ = false;
  std::vector<std::string>* output_list_ = nullptr;
  std::string* output_string_ = nullptr;
  std::string text_;
  MessageStreamBuffer buffer_{&text_};
  std::ostream stream_{&buffer_};
};

// A FATAL message that the compiler knows not to return.
class FatalLogMessage : public LogMessage {
 public:
  FatalLogMessage(const char* file, int line) : LogMessage(file, line, FATAL) {}
  FatalLogMessage(const char* file, int line, std::string_view check_message)
      : LogMessage(file, line, check_message) {}
  [[noreturn]] ~FatalLogMessage();
};

}  // namespace base_logging

// FATAL is for broken invariants: input must never be able to reach it.
#define LOG(severity) BASE_LOG_##severity

#define BASE_LOG_INFO ::base_logging::LogMessage(__FILE__, __LINE__, ::base_logging::INFO)
#define BASE_LOG_WARNING ::base_logging::LogMessage(__FILE__, __LINE__, ::base_logging::WARNING)
#define BASE_LOG_ERROR ::base_logging::LogMessage(__FILE__, __LINE__, ::base_logging::ERROR)
#define BASE_LOG_FATAL ::base_logging::FatalLogMessage(__FILE__, __LINE__)
