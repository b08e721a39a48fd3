// One layer of a native network, with what its computation needs already derived.

#pragma once

#include <cstdint>
#include <optional>

#include "speech/dorix/nn/nn_config.h"

namespace dorix {

// The first layer sums its 16-bit inputs in whole groups of this many, the others theirs in groups
// of kNnGroupSize. The values and weights that fill the last group take part in the sum.
inline constexpr uint32_t kNnInputGroupSize = 4;

// The outputs that a layer computes together, on the stack. A depthwise layer reads this many
// weights of each tap in one stretch.
inline constexpr uint32_t kNnOutputBlockSize = 1024;

// What it costs to visit a layer, however small, as measured on long chains of the smallest layer
// of each kind: its arrays and buffers each lie on lines of their own, which a chain longer than a
// cache holds finds nowhere near. And what it costs to divide, clamp and store an output, as
// measured against a product.
inline constexpr int64_t kLayerOperations = 128;
inline constexpr int64_t kOperationsPerOutput = 16;
// Each patch is a pass of its own over the filters' rows, and each row of a pooling window one over
// its F values, whose cost to set up dwarfs that of a product when they are small.
inline constexpr int64_t kOperationsPerPatch = 128;
inline constexpr int64_t kOperationsPerPoolingRow = 8;
// A depthwise layer goes tap by tap, widening whole groups of 8 columns and adding them to the sums
// in memory, and then each column left over alone.
inline constexpr int64_t kOperationsPerTap = 2;
inline constexpr int64_t kOperationsPerLoneTap = 12;
// Reads that start at least a line of memory past the end of the one before are ones that no
// prefetcher follows, as measured; closer ones stream in, and count only the lines that they read.
inline constexpr int64_t kLineBytes = 64;
inline constexpr int64_t kPageBytes = 4096;
// What one line of the page tables maps: eight entries of a page each.
inline constexpr int64_t kPageTableLineBytes = 8 * kPageBytes;

// What one run of a layer costs. Its arithmetic counts with every array in cache. Reads that lie
// too far apart for a prefetcher to follow count apart, for they only miss once what a run reads no
// longer stays in cache, which depends on the other layers too.
struct NnLayerCost {
  int64_t operations = 0;
  int64_t bytes = 0;            // From the first byte to the last of each array that a run reads.
  int64_t lines = 0;            // The lines of 64 bytes that a run reads from those arrays.
  int64_t scattered_reads = 0;  // Reads that each start at a line of memory of their own.
  int64_t scattered_pages = 0;  // The pages that those reads land in, each found on its own.
};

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

// Derives `layer` and returns the cost of one run; or nothing when a run would leave the layer's
// arrays or its input.
std::optional<NnLayerCost> NnLayerInit(const NnLayerConfig& config, NnLayerPlace place,
                                       uint32_t stacker_step, NnLayer* layer);

// The values that the input buffer of a first layer holds.
uint32_t NnLayerInputBufferSize(const NnLayer& layer);

// Values from one input patch to the next, in the first layer and in a hidden one.
uint16_t NnLayerPatchStride(const NnLayer& layer);
uint32_t NnHiddenLayerPatchStride(const NnLayer& layer);

}  // namespace dorix
