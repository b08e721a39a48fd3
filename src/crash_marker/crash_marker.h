// Leaves an empty file behind when the process receives a crash signal, and then hands the signal
// on to the action that was in place before.

#pragma once

#include <csignal>
#include <cstdlib>
#include <memory>

namespace crash_marker {

inline constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGFPE,    SIGILL,
                                        SIGBUS,  SIGPIPE, SIGSTKFLT, SIGTRAP};

struct FreeDeleter {
  void operator()(char* text) const { std::free(text); }
};

// A string from malloc.
using MarkerPath = std::unique_ptr<char, FreeDeleter>;

// Sets the marker's path and installs the handler for all of kCrashSignals. A later call keeps the
// actions that the first successful one saved. Returns false, with every action as it was, when one
// cannot be read or replaced.
bool InstallSignalHandler(MarkerPath path);

}  // namespace crash_marker
