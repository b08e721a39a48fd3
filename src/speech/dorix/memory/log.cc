/*
 * Hands printf-style messages to the Android log, and words a failed comparison as its source
 * position, its text and both values.
 */
#include "speech/dorix/memory/log.h"

#include <android/log.h>

#include <cinttypes>
#include <cstdarg>

namespace dorix {

void LogError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  __android_log_vprint(ANDROID_LOG_ERROR, "SpeechDorix", format, arguments);
  va_end(arguments);
}

void internal::LogFailedComparison(const Comparison& comparison, int64_t left, int64_t right) {
  // PRId64 fits int64_t on 32-bit and 64-bit targets alike.
  LogError("%s:%d %s(%s, %s)\n%s=%" PRId64 "\n%s=%" PRId64 "\n", comparison.file, comparison.line,
           comparison.check, comparison.left_text, comparison.right_text, comparison.left_text,
           left, comparison.right_text, right);
}

}  // namespace dorix
