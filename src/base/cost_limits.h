// What a model or configuration file may cost, however small the file is.

#pragma once

#include <algorithm>
#include <cstdint>

// The memory that one object may take, beyond the size of its file.
inline constexpr int64_t kMaxObjectBytes = int64_t{256} << 20;

// The operations that one component may spend on one second of audio: the endpointer, a recognizer
// with all its networks, or the echo canceller. Operations are units of time: each kind of work is
// weighted as measured (docs/formats.md), so that the slowest file of each kind that this lets
// through still takes at most half a second of one core for a second of audio (the rows of
// `./dev bench` that start with limit/). A product of a small network counts one.
inline constexpr int64_t kMaxOperationsPerSecond = int64_t{1} << 30;

// What one run of a network may cost. The inference engine bounds a network with it on its own, as
// it knows nothing of seconds; the core bounds each run with it too, which keeps the sums of a
// second within 64 bits.
inline constexpr int64_t kMaxOperationsPerFrame = int64_t{1} << 28;

// The inference engine counts its work in finer units than these, for a multiply-add of a large
// product costs a small part of one of them. The engine holds a run to the same limit, in its
// units.
inline constexpr int64_t kEngineOperationsPerOperation = 8;

// What a run may read and still find in cache on the next: a core's own cache on a phone, or on
// the server that measures the limits.
inline constexpr int64_t kCachedBytes = int64_t{1} << 20;

// The work of one call from Java, whatever it does: the crossing into the native side and back, the
// object's lock, the array's pinning and the fields of its result, as measured. Where a step wraps
// at a high rate, the ideal buffer is a few samples, and such calls are most of the work.
inline constexpr int64_t kOperationsPerCall = 1536;

// Above every limit, and far enough below 2^63 that a few such values can be added.
inline constexpr int64_t kUnbearableOperations = int64_t{1} << 60;

// The work of `runs` runs that cost `operations` each. Saturates at kUnbearableOperations.
constexpr int64_t RepeatedOperations(int64_t runs, int64_t operations) {
  int64_t total = 0;
  if (runs < 0 || operations < 0 || __builtin_mul_overflow(runs, operations, &total)) {
    return kUnbearableOperations;
  }
  return std::min(total, kUnbearableOperations);
}

// The work over `span` samples of something that costs `operations` every `period` samples, which
// is at least 1. A part of a run counts whole, and there is at least one: whatever runs less often
// than once a second must still take no longer than one.
constexpr int64_t OperationsOver(int64_t span, int64_t period, int64_t operations) {
  return RepeatedOperations(std::max<int64_t>((span + period - 1) / period, 1), operations);
}
