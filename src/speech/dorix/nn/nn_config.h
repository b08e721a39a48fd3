// How a model file describes a small network: as native layers, or as an embedded network for the
// inference engine. The readers are silent, and the arrays point into the file.

#pragma once

#include <cstddef>
#include <cstdint>

#include "speech/dorix/memory/byte_buffer.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

inline constexpr uint16_t kNnModelVersion = 128;

// Stored arrays, activation buffers and input patches all take whole groups of this many elements.
inline constexpr uint32_t kNnGroupSize = 8;

enum NnModelType : uint32_t { kNnModelNative = 0, kNnModelEmbedded = 1 };

// How the last layer's sums become outputs. With any other value the outputs stay 0.
enum NnOutputActivation : uint32_t {
  kNnOutputFloatSoftmax = 0,
  kNnOutputFixedSoftmax = 1,
  kNnOutputDivide = 2,
  kNnOutputFixedSigmoid = 3,
  kNnOutputCopy = 4,
};

// A layer of any other kind, or of a kind that does not suit its place, computes nothing.
enum NnLayerKind : uint32_t {
  kNnLayerFullyConnected = 0,
  kNnLayerLocallyConnected = 1,
  kNnLayerConvolution = 2,           // First layer only.
  kNnLayerMaxPooling = 3,            // Hidden layers only.
  kNnLayerStreamingConvolution = 4,  // First layer only.
  kNnLayerDepthwise = 5,
};

// A patch is `patch_frames` frames by `patch_width` values of each.
struct PatchGeometry {
  uint8_t patch_frames = 0;
  uint8_t patch_width = 0;
  uint8_t frame_stride = 0;
  uint8_t width_stride = 0;
};

struct NnPatchConfig : PatchGeometry {
  uint16_t num_filters = 0;  // 0: derived from the layer's sizes.
};

struct NnLayerConfig {
  uint32_t weights_size = 0;
  const int8_t* weights = nullptr;
  size_t weights_bytes = 0;  // No field: what the array holds, with its spare elements.
  uint32_t biases_size = 0;
  const int32_t* biases = nullptr;
  size_t biases_bytes = 0;
  uint32_t scale = 0;
  uint32_t num_inputs = 0;
  uint32_t num_outputs = 0;
  uint32_t row_size = 0;  // Bytes from one weight row to the next; a depthwise layer's taps.
  uint8_t weights_element_size = 0;
  uint8_t biases_element_size = 0;
  uint32_t linear = 0;     // 0: negative sums become 0.
  uint8_t patch_size = 0;  // Not 0: square patches side by side, in place of `patch`'s geometry.
  uint16_t reserved_11 = 0;
  uint16_t reserved_12 = 0;
  uint16_t reserved_13 = 0;
  NnLayerKind kind = kNnLayerFullyConnected;
  NnPatchConfig patch;
  uint16_t frame_hop = 0;
  uint32_t skip_warmup = 0;  // Only 1 counts.
};

struct NnModelConfig {
  uint32_t num_layers = 0;
  NnLayerConfig* layers = nullptr;
  uint8_t reserved_3 = 0;
  uint8_t reserved_4 = 0;
  uint32_t reserved_5 = 0;
  NnModelType type = kNnModelNative;
  uint32_t network_size = 0;
  const uint8_t* network = nullptr;
  float output_scale = 1.0f;
  NnOutputActivation output_activation = kNnOutputFloatSoftmax;
};

NnPatchConfig* NnPatchConfigRead(ByteBuffer* cursor, NnPatchConfig* out, bool* ok,
                                 MemoryArena* arena);
NnLayerConfig* NnLayerConfigRead(ByteBuffer* cursor, NnLayerConfig* out, bool* ok,
                                 MemoryArena* arena);
NnModelConfig* NnModelConfigRead(ByteBuffer* cursor, NnModelConfig* out, bool* ok,
                                 MemoryArena* arena);

}  // namespace dorix
