// Runs a recognizer's networks on the frame at its stacker's read position.

#pragma once

#include <cstdint>

#include "speech/dorix/hotword/hotword_result.h"
#include "speech/dorix/hotword/hotword_state.h"

namespace dorix {

// Whether the first stage fires.
bool HotwordFirstStageStep(HotwordState* state);

// Whether the main detector fires, which also goes into `result`, along with the phrases' results
// if there is anything to report.
bool HotwordMainModelStep(HotwordState* state, HotwordProcessResult* result);

// Scores the enrolled speakers on the utterance that ended `frames_back` frames ago, and points
// `result` at the verdict. Does nothing without speaker slots.
void DeepVerifierRun(HotwordState* state, HotwordProcessResult* result, int32_t frames_back);

// Averages the utterance of the latest step into `slot`, which must exist.
void DeepVerifierAdapt(HotwordState* state, int32_t slot, float* score);

}  // namespace dorix
