/*
 * Allocates and resets what a running network changes: layer inputs, sums, outputs and hop
 * counters. Sizes are added up first, then all arrays are allocated, and then the layers are
 * connected, which also works out the counter that each starts from. A reset copies those starting
 * counters back, so it relies on the connecting step having run.
 */
#include "speech/dorix/nn/nn_state.h"

#include <algorithm>
#include <optional>

#include "base/arithmetic.h"
#include "speech/dorix/nn/embedded_network.h"

namespace dorix {
namespace {

// Allocation and ConnectLayers must both use this size, or the inputs would run past `buffers`.
// The padding is cleared by a reset.
uint32_t BufferSize(const NnLayer& layer) { return RoundUp(layer.num_inputs, kNnGroupSize); }

// The counter with which a layer first runs when `history` inputs have reached it.
int16_t WarmupCounter(const NnLayer& layer, int64_t history) {
  // A hop of 2 with a history of 10 starts at -8, and ten steps of one bring it to 2, the hop.
  return static_cast<int16_t>(layer.frame_hop - history);
}

std::optional<int16_t> FirstHopCounter(const NnLayer& layer, const InputWindow& window) {
  if (layer.frame_hop == 0 || layer.skip_warmup) return 0;
  const int16_t counter = WarmupCounter(layer, InputWindowFrames(window));
  // A hop of 12 over 10 frames would give 2: inputs between two runs would be lost, so the pair is
  // refused.
  if (counter > 0) return std::nullopt;
  return counter;
}

std::optional<int16_t> LaterHopCounter(const NnLayer& layer, const NnLayer& before) {
  if (before.num_outputs > layer.num_inputs) return std::nullopt;
  // This also keeps a layer without outputs away from the divisions below.
  if (before.num_outputs == 0 || layer.skip_warmup) return 0;
  if (layer.num_inputs % before.num_outputs != 0) return std::nullopt;
  const uint32_t stacked = layer.num_inputs / before.num_outputs;
  const int16_t counter = WarmupCounter(layer, stacked);
  // With 32 outputs into 96 inputs, three are stacked: a hop of 1 starts at -2, and a hop of 4 is
  // refused. When nothing is stacked a positive start is fine, as the layer merely skips inputs.
  if (stacked > 1 && counter > 0) return std::nullopt;
  return counter;
}

bool NnStateBuffersAlloc(NnState* state, MemoryArena* arena) {
  return MemoryArenaAllocArray(state->num_outputs, &state->accumulators, arena) &&
         MemoryArenaAllocArray(state->buffers_size, &state->buffers, arena) &&
         MemoryArenaAllocArray(state->num_layers - 1, &state->layer_inputs, arena) &&
         MemoryArenaAllocArray(state->num_layers, &state->hop_counters, arena) &&
         MemoryArenaAllocArray(state->num_layers, &state->initial_hop_counters, arena) &&
         MemoryArenaAllocArray(state->num_outputs, &state->work, arena) &&
         MemoryArenaAllocArray(state->num_outputs, &state->outputs, arena);
}

bool ConnectLayers(const InputWindow& window, const NnLayer* layers, NnState* state) {
  int8_t* buffer = state->buffers;
  for (uint32_t i = 0; i < state->num_layers; ++i) {
    const auto counter =
        i == 0 ? FirstHopCounter(layers[0], window) : LaterHopCounter(layers[i], layers[i - 1]);
    if (!counter) return false;
    state->initial_hop_counters[i] = *counter;
    if (i == 0) continue;
    // Padded sizes of 64 and 32 put the inputs of layers 1 and 2 at offsets 0 and 64. The first
    // layer's input lies outside `buffers`.
    state->layer_inputs[i - 1] = buffer;
    buffer += BufferSize(layers[i]);
  }
  return true;
}

}  // namespace

NnState* NnStateAlloc(const InputWindow* window, const NnModel* model, MemoryArena* arena) {
  auto* state = MemoryArenaNew<NnState>(nullptr, arena);
  if (state == nullptr) return nullptr;
  state->num_layers = model->num_layers;
  state->num_outputs = static_cast<int32_t>(NnModelOutputSize(model));
  state->patch_stride = NnLayerPatchStride(model->layers[0]);
  for (uint32_t i = 1; i < model->num_layers; ++i) {
    state->buffers_size += BufferSize(model->layers[i]);
  }
  if (!NnStateBuffersAlloc(state, arena)) return nullptr;
  if (model->type == kNnModelEmbedded && !NnQevStateAlloc(*model, state, arena)) return nullptr;
  // A trial makes the same allocations as a real pass and stops here, before anything is written
  // through the pointers.
  if (IsTrial(arena)) return state;
  if (!ConnectLayers(*window, model->layers, state)) return nullptr;
  NnStateReset(state);
  return state;
}

void NnStateReset(NnState* state) {
  std::fill_n(state->accumulators, state->num_outputs, 0);
  std::fill_n(state->buffers, state->buffers_size, 0);
  std::fill_n(state->work, state->num_outputs, 0.0f);
  std::fill_n(state->outputs, state->num_outputs, 0);
  std::copy_n(state->initial_hop_counters, state->num_layers, state->hop_counters);
  // Native networks have no inference object, and the call ignores null.
  NnStateResetInference(state);
}

}  // namespace dorix
