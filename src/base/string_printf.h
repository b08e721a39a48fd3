// Formatted text as std::string.

#pragma once

#include <cstdarg>
#include <string>

// Appends nothing when the format cannot be applied. `arguments` is left as it was.
void StringAppendV(std::string* out, const char* format, va_list arguments)
    __attribute__((format(printf, 2, 0)));

std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The description of an errno value. Safe on any thread, and keeps errno.
std::string StrError(int error);
