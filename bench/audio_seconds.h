#pragma once

#include <benchmark/benchmark.h>

namespace bench {

inline constexpr char kAudioSeconds[] = "audio_seconds";

// Says that each iteration processes one second of audio, which the closing table turns into a
// multiple of real time.
inline void MarkAsOneSecondOfAudio(benchmark::State& state) { state.counters[kAudioSeconds] = 1; }

}  // namespace bench
