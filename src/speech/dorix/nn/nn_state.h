// What changes while a small network runs. A state serves one stream, on one thread at a time.

#pragma once

#include <cstdint>

#include "speech/dorix/memory/memory_arena.h"
#include "speech/dorix/nn/input_window.h"
#include "speech/dorix/nn/nn_model.h"

namespace dorix {

struct QevInference;

struct NnState {
  int32_t* accumulators = nullptr;  // The last layer's sums.
  uint32_t buffers_size = 0;
  int8_t* buffers = nullptr;
  uint32_t num_layers = 0;
  int8_t** layer_inputs = nullptr;  // Entry i lies in `buffers` and feeds layer i + 1.
  // A layer runs when its counter reaches its hop. A negative start waits for a full history.
  int16_t* hop_counters = nullptr;
  int16_t* initial_hop_counters = nullptr;
  uint16_t patch_stride = 0;
  QevInference* inference = nullptr;
  int32_t num_outputs = 0;
  float* work = nullptr;
  int16_t* outputs = nullptr;
};

// Returns a reset state; or null, without a message, when the layers do not fit each other or the
// first one hops over more than `window`. Releasing the arena frees an embedded network's inference
// object too, and must come before the model goes.
NnState* NnStateAlloc(const InputWindow* window, const NnModel* model, MemoryArena* arena);

// Back to the start of a stream.
void NnStateReset(NnState* state);

// These concern embedded networks alone, and ignore null.
void NnStateResetInference(NnState* state);
void NnStateRelease(NnState* state);

}  // namespace dorix
