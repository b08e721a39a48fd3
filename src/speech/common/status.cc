#include "speech/common/status.h"

#include <utility>

#include "absl/debugging/stacktrace.h"

namespace {

constexpr int kStackDepth = 5;

}  // namespace

// Not inlined, so that the one frame skipped is always its own.
[[gnu::noinline]] internal::ErrorData::ErrorData(std::string text, bool capture_stack)
    : message(std::move(text)) {
  if (!capture_stack) return;
  frames = std::make_unique<void*[]>(kStackDepth);
  num_frames = absl::GetStackTrace(frames.get(), kStackDepth, 1);
}

Status::Status(int32_t status_code, bool with_payload)
    : code(status_code),
      data(with_payload ? std::make_shared<internal::ErrorData>(std::string(), true) : nullptr) {}

Status::Status(int32_t status_code, const char* message)
    : Status(status_code, std::string(message != nullptr ? message : "")) {}

Status::Status(int32_t status_code, std::string message)
    : Status(status_code, std::move(message), status_code < 0) {}

Status::Status(int32_t status_code, std::string message, bool capture_stack)
    : code(status_code),
      data(std::make_shared<internal::ErrorData>(std::move(message), capture_stack)) {}

void Status::Print(std::ostream& stream, bool verbose) const {
  stream << "*** " << (IsError() ? "Error" : "Success") << " status "
         << FormatErrorCode(code, verbose);
  if (data != nullptr) stream << ": " << (data->message.empty() ? "<no msg>" : data->message);
  stream << " ***\n";
  if (data != nullptr) stream << data->StackTraceString();
  if (sub_result != nullptr) sub_result->Print(stream << "With Sub-Res:\n", verbose);
}

std::ostream& operator<<(std::ostream& stream, const Status& status) {
  status.Print(stream, false);
  return stream;
}
