#pragma once

#include <optional>

#include "absl/synchronization/mutex.h"
#include "speech/common/status.h"

namespace kerlo {

// Hands a task's status to the thread that waits for it, with all that the task wrote. It may be
// destroyed as soon as Wait returns.
class Future {
 public:
  virtual ~Future() = default;

  virtual void Set(const Status& status);
  Status Wait();

 private:
  absl::Mutex mutex_;
  absl::CondVar was_set_;
  std::optional<Status> result_;
};

}  // namespace kerlo
