#include "base/check.h"

namespace base_logging {

CheckMessageBuilder::CheckMessageBuilder(const char* expression) { stream_ << expression << " ("; }

// Out of line, as every pair of checked types would otherwise carry a copy.
CheckMessageBuilder::~CheckMessageBuilder() = default;

std::ostream& CheckMessageBuilder::ForSecondValue() { return stream_ << " vs. "; }

CheckMessage CheckMessageBuilder::NewMessage() {
  stream_ << ')';
  return std::make_unique<std::string>(stream_.str());
}

void WriteCheckValue(std::ostream& stream, unsigned char value) {
  if (value >= ' ' && value <= '~') {
    stream << '\'' << value << '\'';
  } else {
    stream << "unsigned char value " << int{value};
  }
}

void WriteCheckValue(std::ostream& stream, std::nullptr_t) { stream << "nullptr"; }

void LogFailedCheck(const char* file, int line, const char* message) noexcept {
  LogMessage(file, line, ERROR) << "Check failed: " << message << " ";
}

bool RequireNoMessage(const char* file, int line, CheckMessage message) {
  if (message != nullptr) LogFailedCheck(file, line, message->c_str());
  return message == nullptr;
}

}  // namespace base_logging
