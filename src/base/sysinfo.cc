/*
 * Looks up values in /proc by turning a keyword and a scanf format into one pattern and trying it
 * on each line until one fits. Both forms of ReadProcKeyword share that path, and failures end in
 * a log line that is rationed by keyword. CpuIdleSeconds combines such a lookup with the clock
 * tick, which is asked of the system once.
 */
#include "base/sysinfo.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "absl/cleanup/cleanup.h"
#include "absl/synchronization/mutex.h"
#include "base/check.h"
#include "base/once.h"
#include "base/string_printf.h"
#include "base/vlog_is_on.h"

// Formats are what the callers of this file supply.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

const char* FLAGS_procfs_prefix = "";

namespace {

constexpr int kPathBytes = 4096;
constexpr int kPatternBytes = 1024;
constexpr int kLineBytes = 4096;
constexpr int64_t kUsualClockHz = 100;

class ErrorCounter {
 public:
  // Counts one more error, and tells whether it is still worth a line.
  bool ShouldLog(const char* keyword) {
    const absl::MutexLock lock(&mutex_);
    // The old count is compared, so the first three calls for a keyword give true and the fourth
    // gives false.
    return counts_[keyword]++ < 3;
  }

 private:
  absl::Mutex mutex_;
  std::map<std::string, int64_t> counts_;
};

void FormatPath(const char* spec, pid_t pid, char* buf, int buf_size) {
  if (std::strncmp(spec, "/proc", 5) == 0) {
    // Copied, so that a "%" in the prefix is not taken for a conversion.
    const int prefix_size = snprintf(buf, buf_size, "%s", FLAGS_procfs_prefix);
    // snprintf returns the length it wanted without the terminator, so a result equal to the size
    // already means a cut path.
    CHECK_LT(prefix_size, buf_size);
    buf += prefix_size;
    buf_size -= prefix_size;
  }
  // The pid is passed twice for specs with two conversions; printf ignores arguments that a spec
  // does not use.
  CHECK_LT(snprintf(buf, buf_size, spec, pid, pid), buf_size);
}

void FormatPattern(const char* keyword, const char* format, char* buf, int buf_size) {
  if (format != nullptr) {
    CHECK_LT(snprintf(buf, buf_size, "%s %s\n", keyword, format), buf_size);
  } else {
    // The keyword "Name:" becomes "Name:%4095[^\n]", whose 4095 characters and terminator just
    // fill the caller's 4096 bytes.
    CHECK_LT(snprintf(buf, buf_size, "%s%%%d[^\n]", keyword, kLineBytes - 1), buf_size);
  }
}

bool ScanLines(std::FILE* file, const char* pattern, va_list outputs) {
  char line[kLineBytes];
  while (std::fgets(line, sizeof(line), file) != nullptr) {
    va_list copy;
    // Each vsscanf call uses up its list, so every line gets a fresh copy of the output pointers.
    va_copy(copy, outputs);
    const int filled = std::vsscanf(line, pattern, copy);
    va_end(copy);
    // Suppressed conversions such as %*d are not counted, so a format may skip fields but must
    // store one value.
    if (filled == 1) return true;
  }
  return false;
}

}  // namespace

bool ReadProcKeyword(bool quiet, const char* spec, pid_t pid, const char* keyword,
                     const char* format, va_list outputs) {
  char path[kPathBytes];
  FormatPath(spec, pid != 0 ? pid : getpid(), path, sizeof(path));
  std::FILE* const file = std::fopen(path, "r");
  if (file == nullptr) {
    if (quiet) return false;
    // Taken before the log statement, whose own work could change errno.
    const std::string reason = StrError(errno);
    VLOG(2) << spec << ": Error opening file " << path << " for reading: " << reason;
    return false;
  }
  const absl::Cleanup close_file = [file] { std::fclose(file); };

  char pattern[kPatternBytes];
  FormatPattern(keyword, format, pattern, sizeof(pattern));
  if (ScanLines(file, pattern, outputs)) return true;

  const bool read_failed = std::ferror(file) != 0;
  const std::string reason = read_failed ? "Error while reading: " + StrError(errno) : "not found";
  // ShouldLog comes last, so that a quiet miss does not use up one of the keyword's three lines.
  if ((read_failed || !quiet) && ProcessWide<ErrorCounter>()->ShouldLog(keyword)) {
    LOG(ERROR) << keyword << ": " << reason;
  }
  return false;
}

bool ReadProcKeyword(const char* spec, pid_t pid, const char* keyword, const char* format, ...) {
  va_list outputs;
  va_start(outputs, format);
  const bool found = ReadProcKeyword(/*quiet=*/false, spec, pid, keyword, format, outputs);
  va_end(outputs);
  return found;
}

double ClockTickSecondsAt(int64_t clock_hz) {
  if (clock_hz < 1) {
    LOG(ERROR) << "sysconf(_SC_CLK_TCK): " << StrError(errno);
    clock_hz = kUsualClockHz;
  } else if (clock_hz != kUsualClockHz) {
    LOG(WARNING) << "Found clock_hz == " << clock_hz << ", expected " << kUsualClockHz;
  }
  return 1.0 / static_cast<double>(clock_hz);
}

double ClockTickSeconds() {
  // The static is initialized once even when threads race, so an odd answer is logged only once.
  static const double kSeconds = ClockTickSecondsAt(sysconf(_SC_CLK_TCK));
  return kSeconds;
}

double CpuIdleSeconds() {
  long long idle_ticks = 0;
  // The first three numbers are skipped and the fourth is kept: from "cpu 10 20 30 400" it takes
  // 400, which is 4 seconds at 100 ticks per second.
  if (!ReadProcKeyword("/proc/stat", 0, "cpu", "%*d %*d %*d %lld", &idle_ticks)) return -1.0;
  return static_cast<double>(idle_ticks) * ClockTickSeconds();
}
