// What /proc tells about the process and the machine. Any thread may ask.

#pragma once

#include <sys/types.h>

#include <cstdarg>
#include <cstdint>

// Put in front of every path that starts with "/proc". Empty, unless a test stands in for it.
extern const char* FLAGS_procfs_prefix;

// Finds the first line of a file that starts with `keyword` and from whose rest the scanf `format`
// fills exactly one value. A null format stores that rest, in a buffer of 4096 bytes.
//
// `spec` is the file's path, in which up to two "%d" stand for `pid` (0 for this process). The
// spec, keyword and format are all read as formats, so none may come from outside the program. Only
// the first three failures of a keyword are logged.
bool ReadProcKeyword(const char* spec, pid_t pid, const char* keyword, const char* format, ...);

// The same. With `quiet`, a missing file or keyword is not logged.
bool ReadProcKeyword(bool quiet, const char* spec, pid_t pid, const char* keyword,
                     const char* format, va_list outputs);

// The unit of the times in /proc.
double ClockTickSeconds();

// That unit, given what sysconf answered. An unusual answer is logged, and a failed one means 100.
double ClockTickSecondsAt(int64_t clock_hz);

// How long the processors have been idle in all, or -1 when that cannot be read.
double CpuIdleSeconds();
