// One layer of a native network, with what its computation needs already derived.

#pragma once

#include <cstdint>
#include <optional>

#include "speech/dorix/nn/nn_config.h"

namespace dorix {

// The first layer sums its 16-bit inputs in whole groups of this many, the others theirs in groups
// of kNnGroupSize. The values and weights that fill the last group take part in the sum.
inline constexpr uint32_t kNnInputGroupSize = 4;

struct NnLayer {
  const int8_t* weights = nullptr;
  const int32_t* biases = nullptr;
  int32_t scale = 0;
  uint32_t num_inputs = 0;
  uint32_t num_outputs = 0;
  uint32_t row_stride = 0;  // Weights from one row to the next.
  uint32_t row_terms = 0;   // Products in one output's sum, with those that fill a group.
  bool linear = false;
  bool skip_warmup = false;
  uint16_t frame_hop = 0;
  NnLayerKind kind = kNnLayerFullyConnected;
  PatchGeometry patch;
  uint16_t num_filters = 0;
  uint16_t patch_area = 0;
  uint16_t num_patches = 0;
  uint16_t new_patches = 0;  // Those that a streaming convolution computes in each run.
};

enum class NnLayerPlace : uint8_t { kFirst, kHidden, kLast };

// Derives `layer` and returns the operations of one run; or nothing when a run would leave the
// layer's arrays or its input.
std::optional<int64_t> NnLayerInit(const NnLayerConfig& config, NnLayerPlace place,
                                   uint32_t stacker_step, NnLayer* layer);

// The values that the input buffer of a first layer holds.
uint32_t NnLayerInputBufferSize(const NnLayer& layer);

// Values from one input patch to the next, in the first layer and in a hidden one.
uint16_t NnLayerPatchStride(const NnLayer& layer);
uint32_t NnHiddenLayerPatchStride(const NnLayer& layer);

}  // namespace dorix
