/*
 * Builds a network from its record and prices it, so that one too costly for a frame is refused
 * before it runs. A native model derives its layers in order, checks each against the one before
 * and adds up their costs; an embedded one is left to its own builder. The resulting `operations`
 * then feeds the price of a whole step, which adds gathering, activation and call overhead for
 * each window. The size queries read the first and last layers, so they need a built model.
 */
#include "speech/dorix/nn/nn_model.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "base/cost_limits.h"
#include "speech/dorix/nn/embedded_network.h"

namespace dorix {
namespace {

// With a single layer this would answer kFirst and no layer would be last, which is one reason for
// the builder to insist on two.
NnLayerPlace PlaceOf(uint32_t index, uint32_t num_layers) {
  if (index == 0) return NnLayerPlace::kFirst;
  return index + 1 == num_layers ? NnLayerPlace::kLast : NnLayerPlace::kHidden;
}

// A layer that stacks its predecessor's outputs has to keep all that it hops over.
bool HopFitsStack(const NnLayer& before, const NnLayer& layer) {
  // If one output of the layer before fills the input, nothing is stacked and any hop will do.
  // Otherwise, with 32 outputs and 96 inputs, a hop of 3 just fits, while a hop of 4 would need
  // 128 values.
  return before.num_outputs >= layer.num_inputs ||
         int64_t{layer.frame_hop} * before.num_outputs <= layer.num_inputs;
}

int64_t MemoryOperations(const NnLayerCost& total) {
  // Memory is free up to the cache size; past it every line, scattered read and page counts, not
  // just the excess.
  if (total.bytes <= kCachedBytes) return 0;
  return RepeatedOperations(total.lines, kOperationsPerLine) +
         RepeatedOperations(total.scattered_reads, kOperationsPerMiss) +
         RepeatedOperations(total.scattered_pages, kOperationsPerPageWalk);
}

bool NnNativeModelAlloc(uint32_t stacker_step, const NnModelConfig& config, NnModel* model,
                        MemoryArena* arena) {
  if (config.num_layers < 2 || !NnModelLayersAlloc(model, arena)) return false;
  NnLayerCost total;
  for (uint32_t i = 0; i < model->num_layers; ++i) {
    NnLayer& layer = model->layers[i];
    const auto cost =
        NnLayerInit(config.layers[i], PlaceOf(i, model->num_layers), stacker_step, &layer);
    // The total never exceeds the limit, so the subtraction cannot go negative, and comparing this
    // way avoids adding first and overflowing.
    if (!cost || cost->operations > kMaxOperationsPerFrame - total.operations) return false;
    total.operations += cost->operations;
    total.bytes += cost->bytes;
    total.lines += cost->lines;
    total.scattered_reads += cost->scattered_reads;
    total.scattered_pages += cost->scattered_pages;
    // With several new frames in each input, every layer has to run on every input.
    if (stacker_step >= 2 && layer.frame_hop != 0) return false;
    if (i > 0 && !HopFitsStack(model->layers[i - 1], layer)) return false;
  }
  // Whether the arrays stay in cache depends on all layers together, so this has to wait for the
  // complete totals.
  const int64_t memory = MemoryOperations(total);
  if (memory > kMaxOperationsPerFrame - total.operations) return false;
  model->operations = total.operations + memory;
  return true;
}

}  // namespace

int64_t NnOutputActivationOperations(NnOutputActivation activation) {
  switch (activation) {
    case kNnOutputFloatSoftmax:
      return 96;
    case kNnOutputFixedSoftmax:
      return 64;
    case kNnOutputFixedSigmoid:
      return 40;
    default:
      return 0;
  }
}

NnModel* NnModelAlloc(uint32_t stacker_step, const NnModelConfig* config, NnModel* dest,
                      MemoryArena* arena) {
  if (config == nullptr) return nullptr;
  NnModel* model = MemoryArenaNew(dest, arena);
  if (model == nullptr) return nullptr;
  // The builders read these fields, `num_layers` above all, which sizes the layer array, so they
  // are set first.
  model->num_layers = config->num_layers;
  model->type = config->type;
  model->output_scale = config->output_scale;
  model->output_activation = config->output_activation;
  // The type selects one builder, and an unknown type selects none and yields null.
  const bool built =
      (config->type == kNnModelNative && NnNativeModelAlloc(stacker_step, *config, model, arena)) ||
      (config->type == kNnModelEmbedded && NnQevModelAlloc(*config, model, arena));
  return built ? model : nullptr;
}

bool NnModelLayersAlloc(NnModel* model, MemoryArena* arena) {
  return MemoryArenaAllocArray(model->num_layers, &model->layers, arena);
}

bool NnModelAcceptsWindow(const NnModel* model, const InputWindow* window, int32_t num_channels) {
  // The size comes first because the step's cost is meant for a window that fits.
  return InputWindowGatherSize(*window, num_channels) <= NnModelInputBufferSize(model) &&
         NnModelStepOperations(model, window, num_channels) <= kMaxOperationsPerFrame;
}

int64_t NnModelStepOperations(const NnModel* model, const InputWindow* window,
                              int32_t num_channels) {
  // What the gather reads. It may write far fewer places, where patches land on one another.
  const int64_t gathered = InputWindowFrames(*window) * num_channels +
                           kOperationsPerGatheredRun * InputWindowGatherRuns(*window);
  const int64_t activation =
      int64_t{NnModelOutputSize(model)} * NnOutputActivationOperations(model->output_activation);
  // For 2 windows with 720 operations to gather, 100000 to run and 10 float softmax outputs, this
  // is 2 * (720 + 100000 + 960 + 256) = 203872. A negative count costs nothing.
  return RepeatedOperations(std::max(window->count, 0),
                            gathered + model->operations + activation + kCallOperations);
}

uint32_t NnModelInputBufferSize(const NnModel* model) {
  return NnLayerInputBufferSize(model->layers[0]);
}

uint32_t NnModelOutputSize(const NnModel* model) {
  return model->layers[model->num_layers - 1].num_outputs;
}

uint32_t NnModelFramesPerOutput(const NnModel* model) {
  uint32_t frames = 1;
  for (uint32_t i = 0; i < model->num_layers; ++i) {
    // A hop of 0 counts as 1, so hops of 0, 2 and 3 give 6. Four hops of 256 wrap to 0, which
    // matters to a caller that divides by the result.
    frames = WrappingMul(frames, std::max<uint32_t>(model->layers[i].frame_hop, 1));
  }
  return frames;
}

}  // namespace dorix
