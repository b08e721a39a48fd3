// Records of small networks. Each is sound as it stands; set a field again to change that.

#pragma once

#include <cstdint>
#include <vector>

#include "speech/dorix/nn/nn_config.h"
#include "support/record_builder.h"

namespace test {

// A linear, fully connected layer of scale 1, with one output for each bias and rows of
// `num_inputs` weights.
RecordBuilder NnLayerRecord(uint32_t num_inputs, const std::vector<int8_t>& weights,
                            const std::vector<int32_t>& biases);

// The same with every weight 1 and every bias 0.
RecordBuilder NnSumLayerRecord(uint32_t num_inputs, uint32_t num_outputs);

// The same with its rows `row_bytes` apart, and nothing but zeros between them.
RecordBuilder NnRowsApartRecord(uint32_t num_inputs, uint32_t num_outputs, uint32_t row_bytes);

// `layer` made one of `kind`, with the patches of `patch` and `filters` filters.
RecordBuilder WithPatches(RecordBuilder layer, dorix::NnLayerKind kind, dorix::PatchGeometry patch,
                          uint16_t filters);

// The smallest hidden layer of `kind`, of one input and one output; of the kinds that only a first
// layer may be, a dense one.
RecordBuilder NnTinyLayerRecord(dorix::NnLayerKind kind);

// A native network whose outputs are its last layer's sums.
RecordBuilder NnModelRecord(const std::vector<RecordBuilder>& layers);

// An embedded network with scales of 1, whose outputs are the engine's, truncated.
RecordBuilder NnEmbeddedRecord(const Bytes& description);

}  // namespace test
