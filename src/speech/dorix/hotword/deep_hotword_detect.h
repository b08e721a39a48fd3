// Turns a network's outputs into decisions on phrases. Each target's output is smoothed and kept in
// a sliding window; a phrase's score is the best product of its targets, taken in order, that ends
// on the newest posterior.

#pragma once

#include <cstdint>

#include "speech/dorix/hotword/deep_hotword_data.h"
#include "speech/dorix/hotword/deep_hotword_state.h"

namespace dorix {

// A step of the search reads and writes a score and a back-pointer, which the longest windows
// take from far in memory: some twelve times the cost of a product, as measured. Each phrase also
// has steps of its own, however short its window, and each target's two rings lie apart.
inline constexpr int64_t kOperationsPerCell = 12;
inline constexpr int64_t kCellsPerTarget = 2;
inline constexpr int64_t kCellsPerPhrase = 16;

// Takes in the posterior of frame `frame_index` and updates the state's results and start offsets.
// Returns whether any phrase fired.
bool DeepHotwordDetect(const int16_t* outputs, int64_t frame_index, const DeepHotwordData* data,
                       DeepHotwordState* state);

// Whether any of the state's results stands as fired.
bool DeepHotwordAnyFired(const DeepHotwordState* state);

// The work of one DeepHotwordDetect at most, in the units of base/cost_limits.h.
int64_t DeepHotwordDetectOperations(const DeepHotwordData* data);

}  // namespace dorix
