#include "base/log_sink.h"

#include <algorithm>
#include <vector>

#include "absl/synchronization/mutex.h"
#include "absl/time/clock.h"

namespace base_logging {
namespace {

// All of these stay usable while the process exits, when other threads may still be logging.
absl::Mutex list_mutex(absl::kConstInit);
absl::Mutex send_mutex(absl::kConstInit);
std::vector<LogSink*>* sinks = nullptr;

thread_local bool is_sending = false;

void SendToEach(const LogEntry& entry) {
  const absl::MutexLock lock(&send_mutex);
  for (LogSink* sink : *sinks) sink->Send(entry);
}

}  // namespace

void AddLogSink(LogSink* sink) {
  const absl::MutexLock lock(&list_mutex);
  if (sinks == nullptr) sinks = new std::vector<LogSink*>;
  sinks->push_back(sink);
}

void RemoveLogSink(LogSink* sink) {
  const absl::MutexLock lock(&list_mutex);
  if (sinks != nullptr) sinks->erase(std::remove(sinks->begin(), sinks->end(), sink), sinks->end());
}

void SendToLogSinks(LogEntry entry) {
  if (is_sending) return;
  const absl::ReaderMutexLock lock(&list_mutex);
  if (sinks == nullptr || sinks->empty()) return;

  entry.time = absl::Now();
  const std::time_t seconds = absl::ToTimeT(entry.time);
  localtime_r(&seconds, &entry.local_time);

  is_sending = true;
  SendToEach(entry);
  for (LogSink* sink : *sinks) sink->WaitTillSent();
  is_sending = false;
}

}  // namespace base_logging
