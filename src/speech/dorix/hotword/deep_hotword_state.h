// The running values of one detector.

#pragma once

#include <cstdint>

#include "speech/dorix/hotword/deep_hotword_data.h"
#include "speech/dorix/hotword/hotword_result.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

// A reset clears every target's two rings and every phrase's firing frames, which the largest
// take from far in memory: an operation for each posterior, as measured, and a frame is four of
// them. A target, whose rings lie apart, or a phrase also costs as much as some posteriors of its
// own.
inline constexpr int64_t kPosteriorsPerFiringFrame = sizeof(int64_t) / sizeof(uint16_t);
inline constexpr int64_t kPosteriorsPerTarget = 40;
inline constexpr int64_t kPosteriorsPerPhrase = 16;

struct TargetState {
  // A ring over the sliding window.
  int32_t smoothed_posteriors_size = 0;
  uint16_t* smoothed_posteriors = nullptr;

  // A ring over the smoothing window, with its next index and its sum.
  int32_t raw_posteriors_size = 0;
  uint16_t* raw_posteriors = nullptr;
  int16_t raw_posterior_i = 0;
  int64_t raw_posteriors_sum = 0;
};

struct DeepHotwordState {
  int32_t num_hotwords = 0;
  int32_t num_targets = 0;
  int32_t frames_in_buffer = 0;       // Posteriors in the sliding window.
  int32_t smoothed_posteriors_i = 0;  // Where the next one goes, in every target's ring.
  TargetState* targets = nullptr;

  // The path search's work space: a score for each position of the window, and a row of
  // back-pointers for each target of a phrase but its last.
  uint16_t* best_scores = nullptr;
  uint16_t* best_indices = nullptr;

  // For each phrase.
  DeepHotwordResult* hotword_results = nullptr;
  uint32_t* start_offsets = nullptr;  // Frames from the phrase's start to the current one.
  uint16_t* prev_int_scores = nullptr;

  bool enrollment_mode = false;
};

DeepHotwordState* DeepHotwordStateAlloc(const DeepHotwordData* data, MemoryArena* arena);
void DeepHotwordStateReset(DeepHotwordState* state);

// The work of one DeepHotwordStateReset, in the units of base/cost_limits.h.
int64_t DeepHotwordStateResetOperations(const DeepHotwordData* data);

}  // namespace dorix
