#include "speech/qev/layer_configs.h"

#include "speech/qev/field_table.h"
#include "speech/qev/layer_field_table.h"

namespace qev {
namespace {

using speech_data::InputStream;

// A base that comes again replaces the earlier one as a whole.
FieldTable::Reader BaseReader(DnnLayerConfig* base) {
  return [base](InputStream* stream) {
    *base = DnnLayerConfig();
    return base->Read(stream);
  };
}

}  // namespace

bool DnnLayerConfig::Read(InputStream* stream) {
  LayerFieldTable fields("DnnLayerConfig", this, /*weight_type_id=*/7, /*version_id=*/17);
  const Count& inputs = fields.inputs();
  const Count& outputs = fields.outputs();
  fields.Scalar(3, "activation", &activation);
  fields.Obsolete({4, 6, 8}, "weights", &OBSOLETE_weights, outputs * inputs);
  fields.Array(5, "biases", &biases, outputs);
  fields.Range(10, "OBSOLETE_weight_dot_input", &OBSOLETE_weight_dot_input);
  const Count connections = fields.InputConnections(12);
  fields.Matrices(14, "weight_matrices", &weight_matrices, connections, inputs * outputs);
  fields.Ranges(15, "weight_dot_input", &weight_dot_input, connections);
  return fields.Read(stream);
}

bool DnnWithAuxInputLayerConfig::Read(InputStream* stream) {
  FieldTable fields("DnnWithAuxInputLayerConfig");
  fields.Nested(1, "base_dnn", BaseReader(&base_dnn));
  const Count outputs = fields.Size(2, "n_outputs", &n_outputs);
  const Count auxiliary = fields.Size(3, "n_auxiliary", &n_auxiliary);
  fields.Version(4, &version, kAbsentLayerVersion);
  fields.Scalar(5, "weight_type", &weight_type);
  fields.Matrix(6, "auxiliary_weight_matrix", &auxiliary_weight_matrix, auxiliary * outputs);
  return fields.Read(stream);
}

bool EmbeddingLayerConfig::Read(InputStream* stream) {
  FieldTable fields("EmbeddingLayerConfig");
  fields.Nested(1, "base_config", BaseReader(&base_config));
  fields.Size(2, "n_sparse_inputs", &n_sparse_inputs);
  fields.Version(3, &version, kAbsentLayerVersion);
  return fields.Read(stream);
}

bool SparseOutputDnnLayerConfig::Read(InputStream* stream) {
  FieldTable fields("SparseOutputDnnLayerConfig");
  fields.Nested(1, "base_config", BaseReader(&base_config));
  fields.Size(2, "n_sparse_outputs", &n_sparse_outputs);
  fields.Version(3, &version, kAbsentLayerVersion);
  return fields.Read(stream);
}

bool SvdfLayerConfig::Read(InputStream* stream) {
  LayerFieldTable fields("SvdfLayerConfig", this, /*weight_type_id=*/10, /*version_id=*/3);
  fields.Scalar(4, "activation", &activation);
  const Count filters = fields.outputs() * fields.Size(5, "rank", &rank);
  const Count memory = fields.Size(6, "memory_size", &memory_size);
  fields.Array(7, "biases", &biases, fields.outputs());
  const Count connections = fields.InputConnections(8);
  fields.Matrices(11, "feature_weight_matrices", &feature_weight_matrices, connections,
                  fields.inputs() * filters);
  fields.Matrix(12, "time_weight_matrix", &time_weight_matrix, filters * memory);
  return fields.Read(stream);
}

bool RecurrentLayerConfig::Read(InputStream* stream) {
  LayerFieldTable fields("RecurrentLayerConfig", this, /*weight_type_id=*/9, /*version_id=*/23);
  const Count& inputs = fields.inputs();
  const Count& outputs = fields.outputs();
  fields.Scalar(3, "activation", &activation);
  // Every stream carries the ids of these two arrays, also where they are empty.
  fields.Obsolete({6, 8, 12}, "recurrent_weights", &OBSOLETE_recurrent_weights, outputs * outputs,
                  Presence::kRequired);
  fields.Obsolete({4, 7, 10}, "weights", &OBSOLETE_weights, outputs * inputs);
  fields.Array(5, "biases", &biases, outputs);
  fields.Range(14, "OBSOLETE_weight_dot_input", &OBSOLETE_weight_dot_input);
  fields.Range(16, "recurrent_dot_hidden", &recurrent_dot_hidden);
  const Count connections = fields.InputConnections(18);
  fields.Matrices(20, "weight_matrices", &weight_matrices, connections, inputs * outputs);
  fields.Ranges(21, "weight_dot_input", &weight_dot_input, connections);
  fields.Matrix(24, "recurrent_weight_matrix", &recurrent_weight_matrix, outputs * outputs);
  return fields.Read(stream);
}

bool ConvolutionLayerConfig::Read(InputStream* stream) {
  LayerFieldTable fields("ConvolutionLayerConfig", this, /*weight_type_id=*/10, /*version_id=*/17);
  const Count dimension = fields.Size(3, "filter_dimension", &filter_dimension);
  const Count filters = fields.Size(4, "n_filters", &n_filters);
  fields.Size(5, "n_convolutions", &n_convolutions);
  fields.Size(6, "pooling_dimension", &pooling_dimension);
  fields.Obsolete({7, 9, 11}, "filters", &OBSOLETE_filters, filters * dimension);
  fields.Array(8, "biases", &biases, filters);
  fields.Range(13, "filters_dot_input", &filters_dot_input);
  fields.InputConnections(15);
  fields.Matrix(18, "filter_matrix", &filter_matrix, filters * dimension);
  fields.Scalar(19, "activation", &activation);
  return fields.Read(stream);
}

}  // namespace qev
