/*
 * Supplies the two callbacks that Abseil's raw log accepts. One writes a dated prefix into the
 * line being built, and the other dumps the stack and ends the process. The prefix reads its zone
 * from an atomic pointer, which may be set before or after the hooks are installed.
 */
#include "base/raw_log_hooks.h"

#include <sys/time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "absl/base/internal/raw_logging.h"
#include "absl/base/internal/sysinfo.h"
#include "base/logging.h"
#include "base/stack_dump.h"

namespace {

std::atomic<const absl::TimeZone*> log_zone{nullptr};

struct LogTime {
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

LogTime ToLogTime(std::time_t seconds) {
  const absl::TimeZone* const zone = log_zone;
  // The whole count goes into the seconds, where %02d is only a minimum width, so 1700000000 shows
  // as "0000 00:00:1700000000".
  if (zone == nullptr) return {0, 0, 0, 0, static_cast<int>(seconds)};
  const absl::CivilSecond civil = zone->At(absl::FromTimeT(seconds)).cs;
  return {civil.month(), civil.day(), civil.hour(), civil.minute(), civil.second()};
}

void DumpStackAndAbort(const char* /*file*/, int /*line*/, const char* /*buffer*/,
                       const char* /*prefix_end*/, const char* /*buffer_end*/) {
  // The 1 leaves out this function's own frame.
  DumpStackTrace(1, WriteToStandardError, nullptr);
  std::abort();
}

}  // namespace

void SetRawLogTimeZone(const absl::TimeZone* zone) { log_zone = zone; }

bool RawLogPrefix(absl::LogSeverity severity, const char* file, int line, char** cursor,
                  int* remaining) {
  timeval now = {};
  gettimeofday(&now, nullptr);
  const LogTime time = ToLogTime(now.tv_sec);
  const int length = std::snprintf(
      *cursor, *remaining, "%c%02d%02d %02d:%02d:%02d.%06ld %7u %s:%d] RAW: ",
      base_logging::LogSeverityName(static_cast<int>(severity))[0], time.month, time.day, time.hour,
      time.minute, time.second, static_cast<long>(now.tv_usec),
      static_cast<unsigned>(absl::base_internal::GetTID()),
      absl::raw_logging_internal::Basename(file, static_cast<int>(std::strlen(file))), line);
  // A length equal to the space left means that the terminator took the last character's place, so
  // the cursor moves only past a whole prefix.
  if (length >= 0 && length < *remaining) {
    *cursor += length;
    *remaining -= length;
  }
  return true;
}

void InstallRawLogHooks() {
  absl::raw_logging_internal::RegisterLogFilterAndPrefixHook(RawLogPrefix);
  absl::raw_logging_internal::RegisterAbortHook(DumpStackAndAbort);
}
