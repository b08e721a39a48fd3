#include "speech/dorix/data/log.h"

#include <android/log.h>

#include <cstdarg>

namespace speech_data {

void LogError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  __android_log_vprint(ANDROID_LOG_ERROR, "DorixData", format, arguments);
  va_end(arguments);
}

}  // namespace speech_data
