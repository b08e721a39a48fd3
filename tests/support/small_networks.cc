/*
 * Writes small layer and model records with counts that match their arrays. The layers are
 * variations on NnLayerRecord, made by setting fields again, which replaces a value in place, or
 * by adding fields at the end. NnModelRecord wraps them under a version header, and
 * NnEmbeddedRecord adds an engine description to such a model.
 */
#include "support/small_networks.h"

#include <algorithm>
#include <cstddef>

#include "speech/dorix/nn/nn_config.h"

namespace test {

using dorix::kDefaultAlignment;
using dorix::kNnGroupSize;

RecordBuilder NnLayerRecord(uint32_t num_inputs, const std::vector<int8_t>& weights,
                            const std::vector<int32_t>& biases) {
  RecordBuilder layer;
  // The count is taken before Array pads the weights to whole groups: with groups of 16, 5 weights
  // are counted as 5 and stored as 16.
  layer.U32(254, weights.size()).U8(7, 1).Array(1, weights, kDefaultAlignment, kNnGroupSize);
  layer.U32(253, biases.size()).U8(8, 4).Array(2, biases, kDefaultAlignment, kNnGroupSize);
  return layer.U32(3, 1).U32(4, num_inputs).U32(5, biases.size()).U32(6, num_inputs).U8(9, 1);
}

RecordBuilder NnSumLayerRecord(uint32_t num_inputs, uint32_t num_outputs) {
  // The last row's final group may reach past the row.
  const std::vector<int8_t> weights(num_inputs * num_outputs + kNnGroupSize, 1);
  return NnLayerRecord(num_inputs, weights, std::vector<int32_t>(num_outputs));
}

RecordBuilder NnRowsApartRecord(uint32_t num_inputs, uint32_t num_outputs, uint32_t row_bytes) {
  std::vector<int8_t> weights(size_t{num_outputs} * row_bytes + kNnGroupSize);
  for (size_t row = 0; row < num_outputs; ++row) {
    // `row_bytes` must be at least num_inputs, or the rows overlap. With 3 inputs and rows 8
    // apart, ones fill bytes 0 to 2 and 8 to 10.
    std::fill_n(weights.begin() + static_cast<ptrdiff_t>(row * row_bytes), num_inputs, 1);
  }
  return NnLayerRecord(num_inputs, weights, std::vector<int32_t>(num_outputs)).U32(6, row_bytes);
}

RecordBuilder WithPatches(RecordBuilder layer, dorix::NnLayerKind kind, dorix::PatchGeometry patch,
                          uint16_t filters) {
  RecordBuilder geometry;
  geometry.U8(1, patch.patch_frames)
      .U8(2, patch.patch_width)
      .U8(3, patch.frame_stride)
      .U8(4, patch.width_stride);
  return layer.U8(14, kind).Record(15, geometry.U16(5, filters));
}

RecordBuilder NnTinyLayerRecord(dorix::NnLayerKind kind) {
  switch (kind) {
    case dorix::kNnLayerLocallyConnected:
      return WithPatches(NnSumLayerRecord(1, 1), kind, {1, 1, 1, 1}, 1);
    case dorix::kNnLayerMaxPooling:
      // Pooling has no weights or biases here, and the output count taken from the biases would be
      // 0, so it is set to 1.
      return WithPatches(NnLayerRecord(1, {}, {}).U32(5, 1), kind, {1, 1, 1, 1}, 1);
    case dorix::kNnLayerDepthwise:
      return NnLayerRecord(1, {1}, {0}).U32(6, 1).U8(14, kind);
    default:
      return NnSumLayerRecord(1, 1);
  }
}

RecordBuilder NnModelRecord(const std::vector<RecordBuilder>& layers) {
  RecordBuilder model = RecordBuilder::Versioned(dorix::kNnModelVersion);
  model.U32(1, layers.size()).Records(2, layers).U8(3, 0).U8(4, 0).U32(5, 0);
  return model.U32(9, dorix::kNnOutputCopy);
}

RecordBuilder NnEmbeddedRecord(const Bytes& description) {
  const RecordBuilder scale_only = NnLayerRecord(0, {}, {});
  // Both layers have no inputs, weights or biases; the network proper is the description in field
  // 7, with its size set just before it.
  RecordBuilder model = NnModelRecord({scale_only, scale_only});
  model.U8(6, dorix::kNnModelEmbedded);
  return model.U32(248, description.size()).Array(7, description, kDefaultAlignment);
}

}  // namespace test
