/*
 * Workers loop over taking a task, running it, setting its future and counting themselves idle.
 * Scheduling, stopping and taking tasks meet under pool_lock_, while tasks run outside it. A stop
 * is final, since interrupted_ is never cleared, and joining comes after it because workers leave
 * their loop only then.
 */
#include "speech/kerlo3/core/threadpool.h"

#include <utility>

#include "base/logging.h"
#include "speech/common/error_domains.h"

namespace kerlo {

ThreadPool::ThreadPool(int max_threads, bool create_now) : max_threads_(max_threads) {
  for (int i = 0; create_now && i < max_threads; ++i) AddWorker();
}

ThreadPool::~ThreadPool() {
  const Status status = Stop();
  if (status.code != SUCCESS && status.code != THREADPOOL_ALREADY_SHUTDOWN) {
    LOG(ERROR) << "Error shutting down threadpool: " << status;
  }
  JoinAll();
}

Status ThreadPool::Start() {
  const absl::MutexLock lock(&pool_lock_);
  // The workers of a stopped pool may be in the middle of being joined.
  if (interrupted_) return Status(SUCCESS);
  // Skipping joinable workers lets a Start that failed halfway be called again for the rest.
  for (ThreadPoolThread& worker : threads_) {
    if (worker.IsJoinable()) continue;
    if (Status status = worker.Start(); status.IsError()) return status;
  }
  started_ = true;
  return Status(SUCCESS);
}

Status ThreadPool::ScheduleWithFuture(Runnable* runnable, Future* future) {
  // Whatever can throw comes before the task is queued, so that a caller who unwinds leaves no
  // pointer to its future behind.
  Task task{std::unique_ptr<Runnable>(runnable), future};
  std::list<Task> pending;
  pending.push_back(std::move(task));

  const absl::MutexLock lock(&pool_lock_);
  // The future stays unset here. The task is deleted after the lock is released, as `pending` was
  // declared before it.
  if (interrupted_) return Status(THREADPOOL_SCHEDULE_FAILED);
  // Queued tasks have a claim on idle workers: with 2 idle and 2 queued, a new task needs another
  // worker, but with 1 idle and none queued it does not.
  const bool needs_worker =
      idle_ <= static_cast<int>(queue_.size()) && static_cast<int>(threads_.size()) < max_threads_;
  Status status(SUCCESS);
  if (needs_worker) {
    ThreadPoolThread* const worker = AddWorker();
    if (started_) status = worker->Start();
  }
  // Splicing moves the list node without allocating, so it cannot throw.
  queue_.splice(queue_.end(), pending);
  work_available_.Signal();
  return status;
}

Status ThreadPool::Stop() {
  const absl::MutexLock lock(&pool_lock_);
  if (interrupted_) return {THREADPOOL_ALREADY_SHUTDOWN, /*with_payload=*/false};
  interrupted_ = true;
  work_available_.SignalAll();
  for (const ThreadPoolThread& worker : threads_) {
    // GetTask replaces `current` under this same lock, so the runnable cannot be deleted during
    // the call.
    if (worker.current.runnable == nullptr) continue;
    const Status status = worker.current.runnable->Interrupt();
    if (status.IsError()) LOG(ERROR) << "Error on Interrupt: " << status;
  }
  return Status(SUCCESS);
}

void ThreadPool::JoinAll() {
  const absl::MutexLock join_lock(&join_lock_);
  const absl::MutexLock lock(&pool_lock_);
  for (int index = 0; !threads_.empty(); ++index) {
    // A worker that never started has nothing to report.
    if (threads_.front().IsJoinable()) JoinFirstWorker(index);
    threads_.pop_front();
  }
  idle_ = 0;
  queue_.clear();
}

// The worker needs pool_lock_ to see the stop, so holding it here would deadlock. The reference
// stays valid meanwhile, because list nodes do not move and join_lock_ keeps other joiners from
// removing it.
void ThreadPool::JoinFirstWorker(int index) {
  ThreadPoolThread& worker = threads_.front();
  pool_lock_.Unlock();
  const Status status = worker.Join();
  if (status.IsError()) LOG(ERROR) << "Faild to Join thread " << index << ": " << status;
  pool_lock_.Lock();
}

ThreadPool::ThreadPoolThread* ThreadPool::AddWorker() {
  ThreadPoolThread* const worker = &threads_.emplace_back(this);
  MarkIdle();
  return worker;
}

Status ThreadPool::ThreadPoolThread::Run() {
  while (pool_->GetTask(&current)) {
    RunTask(current);
    pool_->MarkIdle();
  }
  return Status(SUCCESS);
}

bool ThreadPool::GetTask(Task* slot) {
  const absl::MutexLock lock(&pool_lock_);
  *slot = {};
  while (!interrupted_ && queue_.empty()) work_available_.Wait(&pool_lock_);
  // A stop wins over waiting tasks, which stay queued until JoinAll deletes them.
  if (interrupted_) return false;
  --idle_;
  *slot = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

void ThreadPool::RunTask(const Task& task) {
  const Status status = task.runnable->Run();
  // The future is not touched after Set, as its waiter may destroy it at once.
  if (task.future != nullptr) task.future->Set(status);
}

}  // namespace kerlo
