/*
 * Computes a layer's outputs in blocks: weighted sums go into an array on the stack, then biases
 * are added and the scale brings each sum down to 8 bits. The first and hidden entry points choose
 * by layer kind between one run of outputs, a pass for each patch, and pooling, which uses no
 * weights. The patch passes reuse the block routine with a shifted input. The last layer writes
 * its sums straight to the caller.
 */
#include "speech/dorix/nn/nn_layer_forward.h"

#include <algorithm>

#include "speech/dorix/nn/nn_kernels.h"

namespace dorix {
namespace {

constexpr size_t kBlockSize = kNnOutputBlockSize;

// Computes `count` outputs, of which the first has weight row (or column) and bias `first`.
template <typename Input>
void ComputeOutputs(const Input* input, const NnLayer& layer, size_t first, size_t count,
                    int8_t* output) {
  int32_t sums[kBlockSize];
  // With 2500 outputs the blocks hold 1024, 1024 and 452, so `sums` is large enough however wide
  // the layer is.
  for (size_t done = 0; done < count; done += kBlockSize) {
    const size_t index = first + done;
    const size_t size = std::min(kBlockSize, count - done);
    if (layer.row_terms == 0) {
      std::fill_n(sums, size, 0);
    } else if (layer.kind == kNnLayerDepthwise) {
      // The weight of output i for tap t lies at t * num_outputs + i, so a later block shifts the
      // weights by single values, not by whole rows.
      SumColumns(input + index, layer.weights + index, layer.num_outputs, layer.row_terms, size,
                 sums);
    } else {
      SumRows(input, layer.weights + index * layer.row_stride, layer.row_stride, layer.row_terms,
              size, sums);
    }
    // A null pointer has to stay null instead of gaining an offset, for AddBiases is called even
    // without biases.
    AddBiases(layer.biases != nullptr ? layer.biases + index : nullptr, layer.linear, size, sums);
    Requantize(sums, layer.scale, size, output + done);
  }
}

// The outputs lie patch by patch.
template <typename Input>
void ComputePatches(const Input* input, const NnLayer& layer, size_t patch_stride, int8_t* output) {
  const size_t filters = layer.num_filters;
  for (size_t p = 0; p < layer.num_patches; ++p) {
    // Locally connected patches have rows and biases of their own, while convolution patches share
    // one set: with 8 filters, patch 3 starts at row 24 or at row 0.
    const size_t first_row = layer.kind == kNnLayerLocallyConnected ? p * filters : 0;
    ComputeOutputs(input + p * patch_stride, layer, first_row, filters, output + p * filters);
  }
}

// The outputs lie filter by filter, so one move ages all of them and frees the end of every row.
void ComputeNewPatches(const int16_t* input, const NnLayer& layer, size_t patch_stride,
                       int8_t* output) {
  const size_t patches = layer.num_patches;
  const size_t filters = layer.num_filters;
  const size_t kept = filters * patches;
  // With 2 filters, 4 patches and 1 new patch, values 1 to 7 move down to 0 to 6, and the loop
  // below then fills slots 3 and 7.
  if (layer.new_patches != 0 && layer.new_patches < kept) {
    std::copy(output + layer.new_patches, output + kept, output);
  }

  int8_t block[kBlockSize];
  for (size_t p = patches - layer.new_patches; p < patches; ++p) {
    for (size_t first = 0; first < filters; first += kBlockSize) {
      const size_t size = std::min(kBlockSize, filters - first);
      // Results come out side by side, but one patch's outputs belong `patches` apart, hence the
      // detour through `block`.
      ComputeOutputs(input + p * patch_stride, layer, first, size, block);
      for (size_t f = 0; f < size; ++f) output[(first + f) * patches + p] = block[f];
    }
  }
}

void MaxPool(const int8_t* input, const NnLayer& layer, int8_t* output) {
  const size_t channels = layer.num_filters;
  const auto larger = [](int8_t a, int8_t b) { return std::max(a, b); };
  for (size_t group = 0; group < layer.num_patches; ++group, output += channels) {
    const int8_t* rows = input + group * layer.patch.width_stride * channels;
    // Seeding with the first row, not with 0, keeps the maximum right when all values are
    // negative.
    std::copy_n(rows, channels, output);
    for (size_t r = 1; r < layer.patch.patch_width; ++r) {
      std::transform(output, output + channels, rows + r * channels, output, larger);
    }
  }
}

}  // namespace

void NnLayerForward(const int16_t* input, const NnLayer* layer, uint16_t patch_stride,
                    int8_t* output) {
  switch (layer->kind) {
    case kNnLayerFullyConnected:
    case kNnLayerDepthwise:
      return ComputeOutputs(input, *layer, 0, layer->num_outputs, output);
    case kNnLayerLocallyConnected:
    case kNnLayerConvolution:
      return ComputePatches(input, *layer, patch_stride, output);
    case kNnLayerStreamingConvolution:
      return ComputeNewPatches(input, *layer, patch_stride, output);
    default:
      return;
  }
}

void NnHiddenLayerForward(const int8_t* input, const NnLayer* layer, int8_t* output) {
  switch (layer->kind) {
    case kNnLayerFullyConnected:
    case kNnLayerDepthwise:
      return ComputeOutputs(input, *layer, 0, layer->num_outputs, output);
    case kNnLayerLocallyConnected:
      return ComputePatches(input, *layer, NnHiddenLayerPatchStride(*layer), output);
    case kNnLayerMaxPooling:
      return MaxPool(input, *layer, output);
    // The convolution kinds end here too, and `output` stays as it was.
    default:
      return;
  }
}

void NnLastLayerForward(const int8_t* input, const NnLayer* layer, int32_t* sums) {
  SumRows(input, layer->weights, layer->row_stride, layer->row_terms, layer->num_outputs, sums);
  AddBiases(layer->biases, layer->linear, layer->num_outputs, sums);
}

}  // namespace dorix
