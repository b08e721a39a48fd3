// Where the Android log's lines go on other systems: to standard error, unless they are redirected.

#pragma once

namespace platform {

using LogWriter = void (*)(int priority, const char* tag, const char* text);

// Hands every later line to `writer`, on the thread that logs it. Null restores standard error.
void RedirectLog(LogWriter writer);

}  // namespace platform
