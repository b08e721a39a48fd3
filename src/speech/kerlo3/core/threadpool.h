// Runs queued work, first in first out, on a bounded set of threads.

#pragma once

#include <atomic>
#include <list>
#include <memory>

#include "absl/synchronization/mutex.h"
#include "speech/common/status.h"
#include "speech/kerlo3/core/future.h"
#include "speech/kerlo3/core/runnable.h"
#include "speech/kerlo3/core/thread.h"

namespace kerlo {

// Any thread may schedule and stop. Destruction stops the pool and waits for the running tasks.
class ThreadPool {
 public:
  // Workers are made now if `create_now`, and otherwise as the work calls for them.
  ThreadPool(int max_threads, bool create_now);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  ~ThreadPool();

  // Nothing runs before this.
  Status Start();

  // Takes over `runnable`, also on failure; its destructor must not call the pool. `future` may be
  // null, and otherwise must live until it is set or the pool is joined. When a new worker cannot
  // start, its error is returned though the task is queued. After std::bad_alloc nothing is queued.
  Status ScheduleWithFuture(Runnable* runnable, Future* future);

  // Refuses further work and interrupts the running tasks. The queued ones will never run, so do
  // not wait for their futures.
  Status Stop();

  // Waits until the pool is stopped and its workers have ended, then deletes the queued tasks.
  void JoinAll();

 private:
  struct Task {
    std::unique_ptr<Runnable> runnable;
    Future* future = nullptr;
  };

  class ThreadPoolThread : public Thread {
   public:
    explicit ThreadPoolThread(ThreadPool* pool) : pool_(pool) {}
    Status Run() override;

    Task current;  // Changed by this worker alone, under the pool's lock.

   private:
    ThreadPool* pool_;
  };

  // Replaces the finished task in `slot` with the next. False when the pool has been stopped.
  bool GetTask(Task* slot);
  static void RunTask(const Task& task);
  void MarkIdle() { ++idle_; }

  // With `pool_lock_` held, or in the constructor.
  ThreadPoolThread* AddWorker();

  // With `pool_lock_` held, which it releases while it waits.
  void JoinFirstWorker(int index);

  const int max_threads_;
  std::atomic<int> idle_{0};  // Workers that are free or about to be.
  absl::Mutex join_lock_;     // Taken before `pool_lock_`.
  absl::Mutex pool_lock_;     // Guards all that follows.
  absl::CondVar work_available_;
  std::list<ThreadPoolThread> threads_;
  std::list<Task> queue_;
  bool started_ = false;
  bool interrupted_ = false;
};

}  // namespace kerlo
