// What an echo configuration costs, so that one beyond base/cost_limits.h is refused before its
// State is built.

#pragma once

#include <cstdint>

#include "speech/dorix/echo_canceller/echo_canceller.h"

namespace dorix {

// The work of `samples` of audio, a second's at the sample rate, in the dearer of the two phases:
// aligning, and erasing. A step counts whole, and there is at least one.
int64_t EchoCancellerOperations(const EchoCancellerData* data, int64_t samples);

// Logs the limit that it passes, if any. The State will share `arena` with the Data.
bool EchoCancellerCostIsBearable(const EchoCancellerParams* params, const EchoCancellerData* data,
                                 const MemoryArena* arena);

}  // namespace dorix
