#pragma once

#include <benchmark/benchmark.h>

namespace bench {

inline constexpr char kAudioSeconds[] = "audio_seconds";

// Says that each iteration processes so many seconds of audio, or one, which the closing table
// turns into a multiple of real time.
inline void MarkAsSecondsOfAudio(benchmark::State& state, double seconds) {
  state.counters[kAudioSeconds] = seconds;
}
inline void MarkAsOneSecondOfAudio(benchmark::State& state) { MarkAsSecondsOfAudio(state, 1); }

}  // namespace bench
