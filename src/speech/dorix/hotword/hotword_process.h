// The loop that feeds audio to a recognizer.
//
// A model with a first stage is idle most of the day: only that cheap detector runs. When it fires,
// the main detector catches up over the frames that the stacker still holds, and then runs along
// until the first stage has been quiet for the hold-over.

#pragma once

#include <cstddef>
#include <cstdint>

#include "speech/dorix/hotword/hotword_result.h"
#include "speech/dorix/hotword/hotword_state.h"

namespace dorix {

// Takes samples until they run out or a frame is a detection.
void HotwordProcessSamples(HotwordState* state, const int16_t* samples, size_t count,
                           size_t* consumed, HotwordProcessResult* result);

}  // namespace dorix
