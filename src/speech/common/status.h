// The outcome of an operation: an error code, with a message where there is something to say.

#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "speech/common/error_code.h"

namespace internal {

struct ErrorData {
  ErrorData(std::string text, bool capture_stack);

  // Empty, as the shipped library carries no symbol names.
  std::string StackTraceString() const { return {}; }

  std::string message;
  int32_t num_frames = 0;
  std::unique_ptr<void*[]> frames;  // Return addresses, innermost first; null unless captured.
};

}  // namespace internal

// Copies share the payload and the sub-result, and may be used on different threads. A status
// without a payload allocates nothing. Unless told otherwise, an error captures the stack.
struct Status {
  explicit Status(int32_t status_code) : Status(status_code, status_code < 0) {}
  Status(int32_t status_code, bool with_payload);
  Status(int32_t status_code, const char* message);
  Status(int32_t status_code, std::string message);
  Status(int32_t status_code, std::string message, bool capture_stack);

  bool IsError() const { return code < 0; }

  // `verbose` adds the description of each code.
  void Print(std::ostream& stream, bool verbose) const;

  int32_t code;
  std::shared_ptr<const internal::ErrorData> data;
  std::shared_ptr<const Status> sub_result;
};

std::ostream& operator<<(std::ostream& stream, const Status& status);

// For CHECK_EQ(SUCCESS, status), which prints the whole status when it fails.
inline bool operator==(int32_t code, const Status& status) { return code == status.code; }
