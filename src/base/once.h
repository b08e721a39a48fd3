// Running a function once, however many threads ask for it.

#pragma once

#include "absl/base/call_once.h"

using OnceFlag = absl::once_flag;

// Calls `function`, with `argument` if there is one, unless a call with this flag has been made.
// Returns only when that one call has ended. The function must not throw.
template <typename Function, typename... Argument>
void OnceInitImpl(OnceFlag* flag, Function function, Argument... argument) {
  absl::call_once(*flag, function, argument...);
}

inline void OnceInit(OnceFlag* flag, void (*function)()) { OnceInitImpl(flag, function); }

// The process's one T, made on first use. It is never destroyed, so that threads may go on using it
// while the process exits.
template <typename T>
T* ProcessWide() {
  static OnceFlag once;
  static T* instance;
  OnceInit(&once, [] { instance = new T; });
  return instance;
}
