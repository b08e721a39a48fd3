// The steps of NnModelAlloc, NnStateAlloc and NnForward for a network that runs on the inference
// engine. What the engine takes from the heap is attached to the arena, and goes with it.

#pragma once

#include <cstdint>

#include "speech/dorix/nn/nn_model.h"
#include "speech/dorix/nn/nn_state.h"

namespace dorix {

bool NnQevModelAlloc(const NnModelConfig& config, NnModel* model, MemoryArena* arena);

bool NnQevStateAlloc(const NnModel& model, NnState* state, MemoryArena* arena);

// Fills the state's accumulators.
void NnQevForward(const int16_t* input, const NnModel& model, NnState& state);

}  // namespace dorix
