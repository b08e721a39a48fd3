// Further destinations for the lines of base/logging.h.

#pragma once

#include <ctime>
#include <string_view>

#include "absl/time/time.h"
#include "base/logging.h"

namespace base_logging {

// Valid only during the call that receives it.
struct LogEntry {
  const char* path;
  const char* basename;
  int line;
  LogSeverity severity;
  int verbosity;  // -1 unless the statement set one.
  std::string_view text;
  absl::Time time = {};
  std::tm local_time = {};
};

// Neither operation may throw, or add or remove a sink. What they log does not reach the sinks.
class LogSink {
 public:
  virtual ~LogSink() = default;

  // Called on the thread that logs, by one thread at a time.
  virtual void Send(const LogEntry& entry) = 0;
  // Called once every sink has the entry, for a sink that writes in the background.
  virtual void WaitTillSent() {}
};

// The sink stays the caller's, and must be removed before it is destroyed.
void AddLogSink(LogSink* sink);
void RemoveLogSink(LogSink* sink);

// Stamps the entry with the time and hands it to every sink.
void SendToLogSinks(LogEntry entry);

}  // namespace base_logging
