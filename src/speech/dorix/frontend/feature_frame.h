// The second half of a frame's work: from its power spectrum to a feature frame in the stacker.

#pragma once

#include <cstdint>

#include "speech/dorix/frontend/structs.h"

namespace dorix {

// The stacker must not hold a whole window yet. Features lie in 0 to 32767.
void FrontendSpectrumToFeatures(int32_t input_shift, const FrontendData* data,
                                FrontendState* state);

}  // namespace dorix
