// What this project needs of the Android log, for systems that lack it. An Android build never sees
// this file.

#pragma once

#include <cstdarg>

enum {
  ANDROID_LOG_VERBOSE = 2,
  ANDROID_LOG_DEBUG = 3,
  ANDROID_LOG_INFO = 4,
  ANDROID_LOG_WARN = 5,
  ANDROID_LOG_ERROR = 6,
  ANDROID_LOG_FATAL = 7,
};

// NOLINTBEGIN(bugprone-reserved-identifier): the names are the platform's.
extern "C" {
int __android_log_write(int priority, const char* tag, const char* text);
int __android_log_vprint(int priority, const char* tag, const char* format, va_list arguments)
    __attribute__((format(printf, 3, 0)));
}
// NOLINTEND(bugprone-reserved-identifier)
