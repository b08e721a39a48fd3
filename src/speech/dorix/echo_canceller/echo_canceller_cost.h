// What an echo configuration costs, so that one beyond base/cost_limits.h is refused before its
// State is built.

#pragma once

#include <cstdint>

#include "speech/dorix/echo_canceller/echo_canceller.h"

namespace dorix {

// The work of `samples` of audio, a second's at the sample rate: the aligning and the erasing of
// them, since every sample that the aligner takes may still be held when it latches. A step counts
// whole, and there is at least one.
int64_t EchoCancellerOperations(const EchoCancellerData* data, int64_t samples);

// The work of the read that latches, which like every run must fit in a second's limit: from a
// fast source, every attempt of the aligner over what it may hold before any output comes, and the
// erasing of all that it held, which follows at once when the output has room for it. None with a
// precomputed alignment, which holds nothing.
int64_t EchoCancellerLatchOperations(const EchoCancellerData* data);

// Logs the limit that it passes, if any. The State will share `arena` with the Data.
bool EchoCancellerCostIsBearable(const EchoCancellerParams* params, const EchoCancellerData* data,
                                 const MemoryArena* arena);

}  // namespace dorix
