// The derived, checked settings of one detector: the main one, or the first stage.
//
// A detector counts in posteriors, the sets of outputs that its network gives every so many frames.

#pragma once

#include <cstdint>

#include "speech/dorix/hotword/deep_hotword_config.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

// Posteriors, phrase scores and their thresholds are Q15.
inline constexpr int kScoreBits = 15;
inline constexpr uint16_t kCertainScore = 1 << kScoreBits;

struct TargetData {
  uint16_t smoothing_window_size = 0;  // In posteriors.
  uint16_t threshold = 0;              // A smoothed posterior below it counts as 0.
};

struct HotwordPhraseData {
  uint16_t threshold = 0;

  // The floor of the low-confidence band, outside enrollment mode and in it.
  uint16_t lower_threshold = 0;
  uint16_t enrollment_threshold = 0;

  int32_t num_targets = 0;
  uint16_t* target_ids = nullptr;
  int32_t phrase_size = 0;
  char* phrase = nullptr;
  int16_t score_target_id = -1;  // Unless negative, the target whose posterior is the score.
};

struct DeepHotwordData {
  int32_t num_hotwords = 0;
  int32_t num_targets = 0;
  HotwordPhraseData* hotwords = nullptr;
  TargetData* targets = nullptr;
  int32_t max_phrase_targets = 0;
  int32_t sliding_window_size = 0;  // In posteriors.
  int64_t ms_per_frame = 0;
  int64_t frames_between_posteriors = 0;
};

// Returns null for a configuration that cannot be run. The caller checks that the network has an
// output for each target.
DeepHotwordData* DeepHotwordDataAlloc(uint32_t ms_per_frame, uint32_t frames_between_posteriors,
                                      const DeepHotwordConfig* config, DeepHotwordData* out,
                                      MemoryArena* arena);

}  // namespace dorix
