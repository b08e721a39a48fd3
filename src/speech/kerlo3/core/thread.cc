/*
 * Runs a Runnable on a POSIX thread and brings its status back. The new thread writes result_ and
 * Join reads it after pthread_join, which orders the two without a lock.
 */
#include "speech/kerlo3/core/thread.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "base/logging.h"
#include "base/string_printf.h"
#include "speech/common/error_domains.h"

namespace kerlo {

Status Thread::Start() {
  const int error = pthread_create(&id_, nullptr, Entry, this);
  // After a failed create id_ is undefined, so joinable_ guards its use.
  joinable_ = error == 0;
  if (joinable_) return Status(SUCCESS);
  const std::string reason = StrError(error);
  LOG(ERROR) << "Thread create failed: " << reason;
  return {CREATE_THREAD_FAILED, reason};
}

Status Thread::Join() {
  // An id that names no thread must never reach pthread_join.
  const int error = joinable_ ? pthread_join(id_, nullptr) : ESRCH;
  if (error == 0) joinable_ = false;
  // Run's error outranks a failed join, and a repeated Join returns it again.
  if (result_.IsError()) return result_;
  if (error == 0) return Status(SUCCESS);
  const std::string reason = StrError(error);
  std::fprintf(stderr, "Thread join failed: %s\n", reason.c_str());
  return {JOIN_THREAD_FAILED, reason};
}

void* Thread::Entry(void* thread) {
  auto* const self = static_cast<Thread*>(thread);
  self->result_ = self->Run();
  return nullptr;
}

}  // namespace kerlo
