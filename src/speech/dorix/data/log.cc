/*
 * Sends printf-style messages to the Android log as errors; each function opens and closes its own
 * va_list, because a variadic function cannot pass its `...` straight on to another.
 */
#include "speech/dorix/data/log.h"

#include <android/log.h>

#include <cstdarg>

namespace speech_data {
namespace {

constexpr char kTag[] = "DorixData";

}  // namespace

void LogError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  __android_log_vprint(ANDROID_LOG_ERROR, kTag, format, arguments);
  va_end(arguments);
}

bool FailWith(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  __android_log_vprint(ANDROID_LOG_ERROR, kTag, format, arguments);
  va_end(arguments);
  return false;
}

}  // namespace speech_data
