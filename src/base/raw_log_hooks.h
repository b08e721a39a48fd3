// The look of Abseil's raw log, which code that cannot allocate or lock writes to standard error.

#pragma once

#include "absl/base/log_severity.h"
#include "absl/time/time.h"

// The zone in which lines are dated; it must live until it is replaced. While there is none, as at
// first, lines show the clock's seconds alone.
void SetRawLogTimeZone(const absl::TimeZone* zone);

// Writes a line's prefix at `*cursor`, and steps over it if it fits in `*remaining` bytes. Returns
// true, for "log this line".
bool RawLogPrefix(absl::LogSeverity severity, const char* file, int line, char** cursor,
                  int* remaining);

// The step of start-up that gives raw lines that prefix, and makes a fatal one dump the stack.
void InstallRawLogHooks();
