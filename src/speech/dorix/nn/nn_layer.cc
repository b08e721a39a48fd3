#include "speech/dorix/nn/nn_layer.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "base/cost_limits.h"

namespace dorix {
namespace {

constexpr uint32_t kHiddenPatchAlignment = 16;

// `count` reads of `length` bytes each, `stride` apart, all made `passes` times in a run.
struct Reads {
  int64_t count = 0;
  int64_t length = 0;
  int64_t stride = 0;
  int64_t passes = 1;
};

// How far one run reaches into each array, in elements, how many products it forms, and how it
// reads its weights and its inputs.
struct Reach {
  int64_t inputs = 0;
  int64_t weights = 0;
  int64_t biases = 0;
  int64_t products = 0;
  Reads weight_reads;
  Reads input_reads;
};

bool HasPatches(NnLayerKind kind) {
  return kind != kNnLayerFullyConnected && kind != kNnLayerDepthwise;
}

// From the start of the first of `count` runs of values, `stride` apart, to the end of the last.
int64_t Span(int64_t count, int64_t stride, int64_t length) {
  return count == 0 ? 0 : (count - 1) * stride + length;
}

void DerivePatches(const NnLayerConfig& config, NnLayer& layer) {
  if (const uint8_t side = config.patch_size; side != 0) {
    if (layer.kind == kNnLayerFullyConnected) layer.kind = kNnLayerLocallyConnected;
    layer.patch = {side, side, side, side};
  } else if (layer.kind != kNnLayerFullyConnected) {
    layer.patch = config.patch;
  }
  layer.num_filters = config.patch.num_filters;
  if (!HasPatches(layer.kind)) return;

  layer.patch_area = layer.patch.patch_frames * layer.patch.patch_width;
  if (layer.num_filters != 0) {
    layer.num_patches = static_cast<uint16_t>(layer.num_outputs / layer.num_filters);
  } else {
    const uint32_t patches = DivideOrZero(layer.num_inputs, layer.patch_area);
    layer.num_patches = static_cast<uint16_t>(patches);
    layer.num_filters = static_cast<uint16_t>(DivideOrZero(layer.num_outputs, patches));
  }
}

void DeriveRows(const NnLayerConfig& config, NnLayerPlace place, NnLayer& layer) {
  if (layer.kind == kNnLayerDepthwise) {
    layer.row_terms = config.row_size;
    return;
  }
  const uint32_t group = place == NnLayerPlace::kFirst ? kNnInputGroupSize : kNnGroupSize;
  layer.row_terms =
      RoundUp<uint32_t>(HasPatches(layer.kind) ? layer.patch_area : layer.num_inputs, group);
  // Rows without terms are never read, and may have no array to point into.
  const uint8_t size = config.weights_element_size;
  if (layer.row_terms != 0 && (size == 1 || size == 2 || size == 4 || size == 8)) {
    layer.row_stride = config.row_size / size;
  }
}

// Weights are bytes; a first layer's inputs take two each, a hidden layer's one.
int64_t InputBytes(NnLayerPlace place) { return place == NnLayerPlace::kFirst ? 2 : 1; }

Reach FullyConnectedReach(const NnLayer& layer, bool needs_biases) {
  const int64_t outputs = layer.num_outputs;
  return {layer.row_terms,
          Span(outputs, layer.row_stride, layer.row_terms),
          needs_biases || layer.biases != nullptr ? outputs : 0,
          outputs * layer.row_terms,
          {outputs, layer.row_terms, layer.row_stride},
          {}};
}

// Each block of outputs reads a stretch of every tap, and the taps lie a row of outputs apart.
Reach DepthwiseReach(const NnLayer& layer, NnLayerPlace place) {
  const int64_t outputs = layer.num_outputs;
  const int64_t taps = int64_t{layer.row_terms} * outputs;
  const int64_t lone_taps = int64_t{layer.row_terms} * (outputs % kNnGroupSize);
  const int64_t reads =
      layer.row_terms * (RoundUp<int64_t>(outputs, kNnOutputBlockSize) / kNnOutputBlockSize);
  const int64_t length = std::min<int64_t>(outputs, kNnOutputBlockSize);
  const int64_t size = InputBytes(place);
  return {taps,
          taps,
          layer.biases != nullptr ? outputs : 0,
          kOperationsPerTap * (taps - lone_taps) + kOperationsPerLoneTap * lone_taps,
          {reads, length, outputs},
          {reads, length * size, outputs * size}};
}

// A convolution reads its filters' rows again for each patch that it computes.
Reach PatchesReach(const NnLayer& layer, NnLayerPlace place, int64_t patch_stride) {
  const int64_t filters = layer.num_filters;
  const bool local = layer.kind == kNnLayerLocallyConnected;
  const int64_t rows = local ? layer.num_patches * filters : filters;
  const int64_t computed =
      layer.kind == kNnLayerStreamingConvolution ? layer.new_patches : layer.num_patches;
  const int64_t size = InputBytes(place);
  return {Span(layer.num_patches, patch_stride, layer.row_terms),
          Span(rows, layer.row_stride, layer.row_terms),
          rows,
          computed * (filters * layer.row_terms + kOperationsPerPatch),
          {rows, layer.row_terms, layer.row_stride, local ? 1 : computed},
          {computed, layer.row_terms * size, patch_stride * size}};
}

Reach PoolingReach(const NnLayer& layer) {
  const int64_t channels = layer.num_filters;
  const int64_t length = std::max<int64_t>(layer.patch.patch_width, 1);
  const int64_t stride = layer.patch.width_stride * channels;
  return {Span(layer.num_patches, stride, length * channels),
          0,
          0,
          layer.num_patches * length * (channels + kOperationsPerPoolingRow),
          {},
          {layer.num_patches, length * channels, stride}};
}

Reach ReachOf(const NnLayer& layer, NnLayerPlace place) {
  const bool first = place == NnLayerPlace::kFirst;
  switch (layer.kind) {
    case kNnLayerFullyConnected:
      return FullyConnectedReach(layer, place == NnLayerPlace::kLast);
    case kNnLayerDepthwise:
      return DepthwiseReach(layer, place);
    case kNnLayerLocallyConnected:
      return PatchesReach(layer, place,
                          first ? NnLayerPatchStride(layer) : NnHiddenLayerPatchStride(layer));
    case kNnLayerConvolution:
    case kNnLayerStreamingConvolution:
      return first ? PatchesReach(layer, place, NnLayerPatchStride(layer)) : Reach{};
    case kNnLayerMaxPooling:
      return first ? Reach{} : PoolingReach(layer);
  }
  return {};
}

// Only sums that are formed in groups may reach into the padding of their input.
int64_t ReadableInputs(const NnLayer& layer, NnLayerPlace place) {
  if (layer.kind == kNnLayerDepthwise || layer.kind == kNnLayerMaxPooling) return layer.num_inputs;
  return place == NnLayerPlace::kFirst
             ? RoundUp<int64_t>(NnLayerInputBufferSize(layer), kNnInputGroupSize)
             : RoundUp<int64_t>(layer.num_inputs, kNnGroupSize);
}

// Adds to `cost` what `reads` span, the lines that they touch, and those of them that lie apart.
// Reads that pass over more than a cache holds find none of it there again on their next pass.
void AddReads(const Reads& reads, NnLayerCost& cost) {
  if (reads.count == 0) return;
  const int64_t span = Span(reads.count, reads.stride, reads.length);
  const int64_t passes = span > kCachedBytes ? reads.passes : 1;
  cost.bytes += span;
  if (reads.stride < reads.length + kLineBytes) {
    cost.lines += RoundUp(span, kLineBytes) / kLineBytes * passes;
    return;
  }
  // Of what the reads span, in units of `bytes`: one for each read once they lie that far apart.
  const auto spanned = [&](int64_t bytes) {
    return reads.stride >= bytes ? reads.count : RoundUp(span, bytes) / bytes;
  };
  cost.lines +=
      reads.count * std::max<int64_t>(RoundUp(reads.length, kLineBytes) / kLineBytes, 1) * passes;
  // A walk of the page tables for a page that is far from the last reads a line of them that is
  // not in cache either.
  cost.scattered_reads += (reads.count + spanned(kPageTableLineBytes)) * passes;
  cost.scattered_pages += spanned(kPageBytes) * passes;
}

}  // namespace

std::optional<NnLayerCost> NnLayerInit(const NnLayerConfig& config, NnLayerPlace place,
                                       uint32_t stacker_step, NnLayer* layer) {
  // Within these bounds no reach can overflow.
  if (config.num_inputs > kMaxObjectBytes || config.num_outputs > kMaxObjectBytes) {
    return std::nullopt;
  }

  *layer = {};
  layer->weights = config.weights;
  layer->biases = config.biases;
  layer->scale = static_cast<int32_t>(config.scale);
  layer->num_inputs = config.num_inputs;
  layer->num_outputs = config.num_outputs;
  layer->linear = config.linear != 0;
  layer->skip_warmup = config.skip_warmup == 1;
  layer->frame_hop = config.frame_hop;
  // The last layer is fully connected, whatever its record says.
  if (place != NnLayerPlace::kLast) {
    layer->kind = config.kind;
    DerivePatches(config, *layer);
  }
  DeriveRows(config, place, *layer);
  if (place == NnLayerPlace::kFirst && layer->kind == kNnLayerStreamingConvolution) {
    if (stacker_step > layer->num_patches) return std::nullopt;
    layer->new_patches = static_cast<uint16_t>(stacker_step);
  }

  const Reach reach = ReachOf(*layer, place);
  if (reach.inputs > ReadableInputs(*layer, place) ||
      static_cast<size_t>(reach.weights) > config.weights_bytes ||
      static_cast<size_t>(reach.biases) > config.biases_bytes / sizeof(int32_t)) {
    return std::nullopt;
  }
  NnLayerCost cost;
  cost.operations = kLayerOperations + reach.products + layer->num_inputs +
                    kOperationsPerOutput * layer->num_outputs;
  AddReads(reach.weight_reads, cost);
  AddReads(reach.input_reads, cost);
  return cost;
}

uint32_t NnLayerInputBufferSize(const NnLayer& layer) {
  if (!HasPatches(layer.kind)) return layer.num_inputs;
  return RoundUp<uint32_t>(layer.patch_area, kNnGroupSize) * layer.num_patches;
}

uint16_t NnLayerPatchStride(const NnLayer& layer) {
  // Patches that overlap are gathered as columns, each of which is stored once.
  const PatchGeometry& patch = layer.patch;
  return patch.width_stride < patch.patch_width
             ? RoundUp<uint32_t>(patch.patch_frames, kNnGroupSize) * patch.width_stride
             : RoundUp<uint32_t>(layer.patch_area, kNnGroupSize);
}

uint32_t NnHiddenLayerPatchStride(const NnLayer& layer) {
  return RoundUp<uint32_t>(layer.patch_area, kHiddenPatchAlignment);
}

}  // namespace dorix
