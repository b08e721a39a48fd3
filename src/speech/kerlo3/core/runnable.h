#pragma once

#include <atomic>

#include "speech/common/status.h"

namespace kerlo {

// A unit of work for a thread or a pool.
class Runnable {
 public:
  virtual ~Runnable() = default;

  // Must not throw. Long work should look at IsInterrupted now and then, and stop early.
  virtual Status Run() = 0;

  // Asks Run to stop. Safe from any thread, and always succeeds.
  Status Interrupt() {
    interrupted_ = true;
    return Status(SUCCESS);
  }

  bool IsInterrupted() const { return interrupted_; }

 private:
  std::atomic<bool> interrupted_{false};
};

}  // namespace kerlo
