// The record of each layer kind but the LSTM.
//
// Once Read has succeeded, no size is negative, every array holds at least as many elements as its
// comment says, and every matrix among them exactly as many values. Go by the record's counts: a
// repeated field can leave an array longer. A single matrix may be absent (null), and nothing says
// that a matrix's storage type is the layer's.

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "speech/dorix/data/data_struct.h"
#include "speech/dorix/data/input_stream.h"
#include "speech/qev/primitive_array.h"
#include "speech/qev/qev_matrix.h"

namespace qev {

// A field of this type holds whatever 32 bits the file gave it.
enum ActivationFunctionType : uint32_t {
  LINEAR = 0,
  RECTIFIED_LINEAR = 1,
  LOG_SOFTMAX = 2,
  SIGMOID = 3,
  TANH = 4,
  SOFTMAX = 5,
};

// The version of a layer record that holds its weights as matrices.
inline constexpr uint16_t kLayerVersion = 2;

// The range that a product had in training. No layer uses it; the default is the empty range.
struct DotRange {
  float min = 1;
  float max = 0;
};

// The same for each input connection.
struct DotRanges {
  PrimitiveArray<float> min;
  PrimitiveArray<float> max;
};

// One matrix as a version 1 record has it, in the array that `weight_type` selects.
struct ObsoleteWeights {
  PrimitiveArray<float> floats;
  PrimitiveArray<uint8_t> uint8;
  float range_min = 0;
  float range_max = 0;
};

// What all records with input connections of their own have. Entry i of `input_connection_ids`
// owns entry i of every per-connection array.
struct WeightedLayerConfig : speech_data::DataStruct {
  uint16_t version = kLayerVersion;
  StorageType weight_type = TYPE_FLOAT;
  int32_t n_inputs = 0;  // The width of each input connection.
  int32_t n_outputs = 0;
  int16_t n_input_connections = 0;
  PrimitiveArray<int16_t> input_connection_ids;  // Per connection.
};

struct DnnLayerConfig : WeightedLayerConfig {
  bool Read(speech_data::InputStream* stream) override;

  ActivationFunctionType activation = RECTIFIED_LINEAR;
  PrimitiveArray<float> biases;            // n_outputs.
  std::vector<QevMatrix> weight_matrices;  // Per connection, n_inputs x n_outputs.
  DotRanges weight_dot_input;

  ObsoleteWeights OBSOLETE_weights;
  DotRange OBSOLETE_weight_dot_input;
};

struct DnnWithAuxInputLayerConfig : speech_data::DataStruct {
  bool Read(speech_data::InputStream* stream) override;

  uint16_t version = kLayerVersion;
  StorageType weight_type = TYPE_FLOAT;
  DnnLayerConfig base_dnn;
  int32_t n_outputs = 0;
  int32_t n_auxiliary = 0;
  std::unique_ptr<QevMatrix> auxiliary_weight_matrix;  // n_auxiliary x n_outputs.
};

struct EmbeddingLayerConfig : speech_data::DataStruct {
  bool Read(speech_data::InputStream* stream) override;

  uint16_t version = kLayerVersion;
  DnnLayerConfig base_config;
  int32_t n_sparse_inputs = 0;
};

struct SparseOutputDnnLayerConfig : speech_data::DataStruct {
  bool Read(speech_data::InputStream* stream) override;

  uint16_t version = kLayerVersion;
  DnnLayerConfig base_config;
  int32_t n_sparse_outputs = 0;
};

struct SvdfLayerConfig : WeightedLayerConfig {
  bool Read(speech_data::InputStream* stream) override;

  ActivationFunctionType activation = RECTIFIED_LINEAR;
  int32_t rank = 0;
  int32_t memory_size = 0;
  PrimitiveArray<float> biases;                    // n_outputs.
  std::vector<QevMatrix> feature_weight_matrices;  // Per connection, n_outputs x rank x n_inputs.
  std::unique_ptr<QevMatrix> time_weight_matrix;   // n_outputs x rank x memory_size.
};

// A fully connected layer that also weighs its previous output.
struct RecurrentLayerConfig : DnnLayerConfig {
  bool Read(speech_data::InputStream* stream) override;

  std::unique_ptr<QevMatrix> recurrent_weight_matrix;  // n_outputs x n_outputs.
  DotRange recurrent_dot_hidden;

  ObsoleteWeights OBSOLETE_recurrent_weights;
};

struct ConvolutionLayerConfig : WeightedLayerConfig {
  bool Read(speech_data::InputStream* stream) override;

  ActivationFunctionType activation = RECTIFIED_LINEAR;
  int32_t filter_dimension = 0;
  int32_t n_filters = 0;
  int32_t n_convolutions = 0;
  int32_t pooling_dimension = 0;
  PrimitiveArray<float> biases;              // n_filters.
  std::unique_ptr<QevMatrix> filter_matrix;  // n_filters x filter_dimension, for all connections.
  DotRange filters_dot_input;

  ObsoleteWeights OBSOLETE_filters;
};

}  // namespace qev
