#include "speech/kerlo3/core/future.h"

namespace kerlo {

void Future::Set(const Status& status) {
  // Signalled under the lock, since the waiter may destroy the future once it has the lock.
  const absl::MutexLock lock(&mutex_);
  result_ = status;
  was_set_.SignalAll();
}

Status Future::Wait() {
  const absl::MutexLock lock(&mutex_);
  while (!result_.has_value()) was_set_.Wait(&mutex_);
  return *result_;
}

}  // namespace kerlo
