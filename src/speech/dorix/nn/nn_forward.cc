#include "speech/dorix/nn/nn_forward.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "speech/dorix/math/activations.h"
#include "speech/dorix/nn/embedded_network.h"
#include "speech/dorix/nn/nn_kernels.h"
#include "speech/dorix/nn/nn_layer_forward.h"

namespace dorix {
namespace {

constexpr uint16_t kOneQ15 = 32768;

// Hops are compared with their counters, in 16 signed bits.
int16_t Hop(const NnLayer& layer) { return static_cast<int16_t>(layer.frame_hop); }

// Counts a new input of layer i, and says whether the layer runs on it.
bool TakeInput(const NnModel& model, uint32_t i, NnState& state) {
  int16_t& counter = state.hop_counters[i];
  counter = WrappingAdd(counter, 1);
  if (counter < Hop(model.layers[i])) return false;
  counter = 0;
  return true;
}

// The input of layer i + 1 is a stack of layer i's outputs, oldest first. A new output leaves room
// behind it for those that are still to come before that layer runs.
int8_t* OutputPlace(const NnModel& model, uint32_t i, const NnState& state) {
  const size_t size = model.layers[i].num_outputs;
  const NnLayer& next = model.layers[i + 1];
  if (size == next.num_inputs) return state.layer_inputs[i];
  const size_t awaited = std::max(Hop(next) - state.hop_counters[i + 1], 1);
  return state.layer_inputs[i] + (next.num_inputs - awaited * size);
}

// Drops the oldest outputs from the stack on which layer i has just run.
void SlideInput(const NnModel& model, uint32_t i, NnState& state) {
  const NnLayer& layer = model.layers[i];
  const size_t dropped = std::max<size_t>(layer.frame_hop, 1) * model.layers[i - 1].num_outputs;
  if (dropped == 0 || dropped >= layer.num_inputs) return;
  int8_t* stack = state.layer_inputs[i - 1];
  std::copy(stack + dropped, stack + layer.num_inputs, stack);
}

// False when a layer still waits for more inputs.
bool RunLayers(const int16_t* input, const NnModel& model, NnState& state) {
  if (!TakeInput(model, 0, state)) return false;
  NnLayerForward(input, &model.layers[0], state.patch_stride, OutputPlace(model, 0, state));
  for (uint32_t i = 1; i < model.num_layers; ++i) {
    if (!TakeInput(model, i, state)) return false;
    if (i + 1 < model.num_layers) {
      NnHiddenLayerForward(state.layer_inputs[i - 1], &model.layers[i],
                           OutputPlace(model, i, state));
    } else {
      NnLastLayerForward(state.layer_inputs[i - 1], &model.layers[i], state.accumulators);
    }
    SlideInput(model, i, state);
  }
  return true;
}

void ApplyOutputActivation(const NnModel& model, NnState& state) {
  const int32_t* sums = state.accumulators;
  const size_t count = state.num_outputs;
  const int32_t scale = model.layers[model.num_layers - 1].scale;
  auto* fractions = reinterpret_cast<uint16_t*>(state.outputs);
  switch (model.output_activation) {
    case kNnOutputFloatSoftmax:
      return FloatSoftmaxQuantized(sums, count, scale, kOneQ15, fractions, state.work);
    case kNnOutputFixedSoftmax:
      return FixedSoftmax(sums, count, scale, kOneQ15, fractions, state.work);
    case kNnOutputDivide:
      return Requantize(sums, scale, count, state.outputs);
    case kNnOutputFixedSigmoid:
      return FixedSigmoid(sums, count, scale, kOneQ15, fractions, state.work);
    case kNnOutputCopy:
      for (size_t i = 0; i < count; ++i) state.outputs[i] = static_cast<int16_t>(sums[i]);
      return;
  }
}

}  // namespace

const int16_t* NnForward(const int16_t* input, const NnModel* model, NnState* state) {
  if (model->type == kNnModelEmbedded) {
    NnQevForward(input, *model, *state);
  } else if (!RunLayers(input, *model, *state)) {
    return nullptr;
  }
  ApplyOutputActivation(*model, *state);
  return state->outputs;
}

}  // namespace dorix
