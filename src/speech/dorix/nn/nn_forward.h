// Runs a small network on one input.

#pragma once

#include <cstdint>

#include "speech/dorix/nn/nn_model.h"
#include "speech/dorix/nn/nn_state.h"

namespace dorix {

// `input` holds NnModelInputBufferSize values, padded to a multiple of kNnInputGroupSize. Returns
// the state's outputs (Q15 after a softmax or a sigmoid), or null when a layer still waits for more
// inputs. Allocates nothing.
const int16_t* NnForward(const int16_t* input, const NnModel* model, NnState* state);

}  // namespace dorix
