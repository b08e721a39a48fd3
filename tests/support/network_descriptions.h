// Builds and loads the engine's network descriptions. Their stream format differs from the core's
// only in its arrays, which are all aligned alike, and in that an absent matrix is U8(id, 0).

#pragma once

#include <cstdint>
#include <vector>

#include "speech/qev/network_config_loader.h"
#include "support/files.h"
#include "support/record_builder.h"

namespace test {

inline constexpr size_t kStreamAlignment = 16;

RecordBuilder FloatMatrix(const std::vector<float>& values, uint32_t layout = 0);
RecordBuilder ByteMatrix(const Bytes& values, float range_min, float range_max,
                         qev::QuantizationType quantization, uint32_t layout = 0);

// A DnnLayerConfig of the current version with one input, under connection id 0.
RecordBuilder DnnRecord(int32_t n_inputs, const std::vector<float>& biases,
                        const RecordBuilder& matrix, qev::StorageType type = qev::TYPE_FLOAT);

// A LayerConfig that has only its kind and its record, as in version 1.
RecordBuilder LayerRecord(qev::LayerConfigType type, const RecordBuilder& config);

RecordBuilder NetworkRecord(uint16_t n_inputs, uint16_t n_outputs,
                            const std::vector<RecordBuilder>& layers,
                            uint16_t version = qev::kNetworkVersion);

// A whole network of one layer, with id 0.
RecordBuilder OneLayerNetwork(uint16_t n_inputs, uint16_t n_outputs, qev::LayerConfigType type,
                              const RecordBuilder& config, uint16_t version = qev::kNetworkVersion);

qev::LoadStatus LoadNetwork(const Bytes& description, qev::NeuralNetworkConfig* model);

}  // namespace test
