// The one report of the thread sanitizer that is known to be false. Abseil hides the inside of its
// mutex from the sanitizer, which therefore misses how a waiter's record reaches the thread that
// wakes it, and takes the wake-up for a race with the record's creation. Only that record is
// touched in this function, so no race of the project's own is hidden.

// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer dictates the name.
extern "C" [[gnu::visibility("default")]] const char* __tsan_default_suppressions() {
  return "race:synchronization_internal::Waiter::Post\n";
}
