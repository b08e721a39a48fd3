#include "speech/dorix/memory/log.h"

#include <android/log.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace dorix {

void LogError(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  __android_log_write(ANDROID_LOG_ERROR, "SpeechDorix", text);
}

void internal::LogFailedComparison(const Comparison& comparison, int64_t left, int64_t right) {
  LogError("%s:%d %s(%s, %s)\n%s=%" PRId64 "\n%s=%" PRId64 "\n", comparison.file, comparison.line,
           comparison.check, comparison.left_text, comparison.right_text, comparison.left_text,
           left, comparison.right_text, right);
}

}  // namespace dorix
