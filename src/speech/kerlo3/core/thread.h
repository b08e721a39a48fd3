#pragma once

#include <pthread.h>

#include "speech/common/status.h"
#include "speech/kerlo3/core/runnable.h"

namespace kerlo {

// A runnable that runs on a thread of its own. Once started, it must be joined before it is started
// again or destroyed.
class Thread : public Runnable {
 public:
  Status Start();

  // Waits for Run to end. Returns Run's error if it had one, and otherwise how the join went.
  Status Join();

  // Started, and not yet joined.
  bool IsJoinable() const { return joinable_; }

 private:
  static void* Entry(void* thread);

  pthread_t id_{};
  bool joinable_ = false;
  Status result_{SUCCESS};
};

}  // namespace kerlo
