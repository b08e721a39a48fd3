/*
 * Composes the engine's network descriptions from nested RecordBuilder records and runs encoded
 * ones through the engine's loader. A matrix record goes into a layer's config, the config into a
 * layer record, and the layers into the network record. Padding is settled only when the caller
 * encodes the outermost record, whose bytes LoadNetwork then reads.
 */
#include "support/network_descriptions.h"

#include "speech/dorix/data/buffer_input_stream.h"

namespace test {
namespace {

template <typename T>
RecordBuilder Matrix(const std::vector<T>& values, qev::StorageType type, uint32_t layout) {
  RecordBuilder matrix;
  // The size counts bytes rather than elements, so six floats give 24, and it goes before the
  // array it measures.
  matrix.U32(253, values.size() * sizeof(T)).Array(2, values, kStreamAlignment);
  return matrix.U32(3, type).U32(6, layout);
}

}  // namespace

RecordBuilder FloatMatrix(const std::vector<float>& values, uint32_t layout) {
  return Matrix(values, qev::TYPE_FLOAT, layout);
}

RecordBuilder ByteMatrix(const Bytes& values, float range_min, float range_max,
                         qev::QuantizationType quantization, uint32_t layout) {
  RecordBuilder matrix = Matrix(values, qev::TYPE_UINT8, layout);
  return matrix.F32(4, range_min).F32(5, range_max).U32(7, quantization);
}

RecordBuilder DnnRecord(int32_t n_inputs, const std::vector<float>& biases,
                        const RecordBuilder& matrix, qev::StorageType type) {
  RecordBuilder dnn;
  dnn.U16(17, qev::kLayerVersion).U32(7, type).I32(1, n_inputs).I32(2, biases.size());
  dnn.Array(5, biases, kStreamAlignment);
  // The element types are spelled out because a braced list alone doesn't let Array deduce them.
  dnn.I16(12, 1).Array<int16_t>(13, {0}, kStreamAlignment).Records(14, {matrix});
  return dnn.Array<float>(15, {1}, kStreamAlignment).Array<float>(16, {0}, kStreamAlignment);
}

RecordBuilder LayerRecord(qev::LayerConfigType type, const RecordBuilder& config) {
  return RecordBuilder().U32(2, type).Record(1, config);
}

RecordBuilder NetworkRecord(uint16_t n_inputs, uint16_t n_outputs,
                            const std::vector<RecordBuilder>& layers, uint16_t version) {
  RecordBuilder network;
  network.U16(4, version).U16(1, n_inputs).U16(2, n_outputs);
  return network.U32(252, layers.size()).Records(3, layers);
}

RecordBuilder OneLayerNetwork(uint16_t n_inputs, uint16_t n_outputs, qev::LayerConfigType type,
                              const RecordBuilder& config, uint16_t version) {
  RecordBuilder layer = LayerRecord(type, config);
  // The only layer is both the first and the last, so it carries both modes. LayerRecord sets
  // neither a mode nor an id.
  layer.I16(3, 0).U32(6, qev::kInputLayerMode | qev::kOutputLayerMode);
  return NetworkRecord(n_inputs, n_outputs, {layer}, version);
}

qev::LoadStatus LoadNetwork(const Bytes& description, qev::NeuralNetworkConfig* model) {
  speech_data::BufferInputStream stream(description.data(), description.size());
  return qev::CreateLoader(model)->Load(&stream);
}

}  // namespace test
