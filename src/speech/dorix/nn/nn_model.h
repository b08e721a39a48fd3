// A small network, built once from its record and then only read, by any number of states.

#pragma once

#include <cstdint>

#include "speech/dorix/memory/memory_arena.h"
#include "speech/dorix/nn/input_window.h"
#include "speech/dorix/nn/nn_config.h"
#include "speech/dorix/nn/nn_layer.h"

namespace dorix {

struct QevModel;

// Once a run reads more than stays in cache, each line that it reads comes from memory, as measured
// on rows that each use only part of a line that the prefetcher brings in; each read that starts a
// line of its own, far from the last, is a miss of every cache; and each page that such reads land
// in a walk of the page tables, as measured on rows from a few lines to several pages apart. Within
// the limits no sum here can overflow: a layer reads no more lines than it counts operations.
inline constexpr int64_t kOperationsPerLine = 8;
inline constexpr int64_t kOperationsPerMiss = 100;
inline constexpr int64_t kOperationsPerPageWalk = 48;
// Even a network that computes nothing takes time to call.
inline constexpr int64_t kCallOperations = 256;
// Each run that the gather copies costs some 5 to 10 ns of its own, as measured, however short it
// is: a patch one value wide is copied value by value.
inline constexpr int64_t kOperationsPerGatheredRun = 32;

struct NnModel {
  // Two at least. Those of an embedded network only give the size and scale of its input and
  // output.
  uint32_t num_layers = 0;
  NnLayer* layers = nullptr;
  NnModelType type = kNnModelNative;
  QevModel* network = nullptr;
  float output_scale = 1.0f;
  NnOutputActivation output_activation = kNnOutputFloatSoftmax;
  int64_t operations = 0;  // Of a forward pass in which every layer runs.
};

// `stacker_step` is the number of new frames in each input. Null, without a message, for a null
// `config` or a network that cannot run. The model points into the file, not into `config`.
// Releasing the arena frees an embedded network too, so a `dest` must live as long as the arena.
NnModel* NnModelAlloc(uint32_t stacker_step, const NnModelConfig* config, NnModel* dest,
                      MemoryArena* arena);

// For the builders of both kinds: takes `num_layers` cleared layers.
bool NnModelLayersAlloc(NnModel* model, MemoryArena* arena);

// Frees an embedded network before its arena would, once no state uses it. Null is ignored.
void NnModelRelease(NnModel* model);

// Whether a gathered window fits the model's input, and all windows of a step together keep to the
// limit for a run.
bool NnModelAcceptsWindow(const NnModel* model, const InputWindow* window, int32_t num_channels);

// The cost of gathering and running all windows of a step, for a window that fits the input.
int64_t NnModelStepOperations(const NnModel* model, const InputWindow* window,
                              int32_t num_channels);

// What the output activation costs for each output, beyond what the last layer counts for it, as
// measured against a product: a softmax takes an exponential of each, and the fixed-point curves a
// division or two. Each run of the network, native or embedded, ends with it. A float softmax costs
// most where its exponentials are subnormal, some 90 ns each.
int64_t NnOutputActivationOperations(NnOutputActivation activation);

// The input buffer must be cleared, and padded to a multiple of kNnInputGroupSize. The outputs are
// far fewer than 2^31.
uint32_t NnModelInputBufferSize(const NnModel* model);
uint32_t NnModelOutputSize(const NnModel* model);

// The inputs that it takes to yield one output: the product of the hops, wrapping.
uint32_t NnModelFramesPerOutput(const NnModel* model);

}  // namespace dorix
