/*
 * Builds, for each kind of layer record here, the table that ties field ids in the stream to
 * members of one record, and reads the record through it. Each Read passes its table function to
 * ReadByTable as a template argument, along with the record itself. The tables hold pointers into
 * that record, so it has to outlive them. The counts that Size and InputConnections return, and
 * products of these, give the lengths of arrays and matrices, so a size is declared before
 * whatever it measures.
 */
#include "speech/qev/layer_configs.h"

#include "speech/qev/field_table.h"
#include "speech/qev/layer_field_table.h"

namespace qev {
namespace {

using speech_data::InputStream;

// A base that comes again replaces the earlier one as a whole.
FieldTable::Reader BaseReader(DnnLayerConfig* base) {
  // Captures the pointer by value, since the reader is kept in the table after BaseReader has
  // returned.
  return [base](InputStream* stream) {
    *base = DnnLayerConfig();
    // The base reads itself through a table of its own, so its ids are separate from the outer
    // record's: id 1 is `n_inputs` in the base and the base itself in the outer record.
    return base->Read(stream);
  };
}

// The constructor takes ids 1, 2, 7 and 17, and each range or connection group also takes the id
// after the one given. Range(10) thus fills 10 and 11, and the connections start at 12. Ids 1 to
// 17 are all in use, so a new field needs one beyond them.
LayerFieldTable DnnFields(DnnLayerConfig* dnn) {
  LayerFieldTable fields("DnnLayerConfig", dnn, /*weight_type_id=*/7, /*version_id=*/17);
  const Count& inputs = fields.inputs();
  const Count& outputs = fields.outputs();
  fields.Scalar(3, "activation", &dnn->activation);
  // With 40 inputs and 8 outputs, a version 1 record of TYPE_UINT8 has 320 elements in the uint8
  // array and none in the float array. At version 2 both are empty.
  fields.Obsolete({4, 6, 8}, "weights", &dnn->OBSOLETE_weights, outputs * inputs);
  fields.Array(5, "biases", &dnn->biases, outputs);
  fields.Range(10, "OBSOLETE_weight_dot_input", &dnn->OBSOLETE_weight_dot_input);
  const Count connections = fields.InputConnections(12);
  fields.Matrices(14, "weight_matrices", &dnn->weight_matrices, connections, inputs * outputs);
  fields.Ranges(15, "weight_dot_input", &dnn->weight_dot_input, connections);
  return fields;
}

// Uses a plain FieldTable because the record is no WeightedLayerConfig: inputs and connections are
// found only in `base_dnn`. The auxiliary matrix is sized by the outer `n_outputs`, not by the one
// in the base.
FieldTable DnnWithAuxInputFields(DnnWithAuxInputLayerConfig* layer) {
  FieldTable fields("DnnWithAuxInputLayerConfig");
  fields.Nested(1, "base_dnn", BaseReader(&layer->base_dnn));
  const Count outputs = fields.Size(2, "n_outputs", &layer->n_outputs);
  const Count auxiliary = fields.Size(3, "n_auxiliary", &layer->n_auxiliary);
  fields.Version(4, &layer->version, kAbsentLayerVersion);
  fields.Scalar(5, "weight_type", &layer->weight_type);
  fields.Matrix(6, "auxiliary_weight_matrix", &layer->auxiliary_weight_matrix, auxiliary * outputs);
  return fields;
}

FieldTable EmbeddingFields(EmbeddingLayerConfig* embedding) {
  FieldTable fields("EmbeddingLayerConfig");
  fields.Nested(1, "base_config", BaseReader(&embedding->base_config));
  // Sizes no array of this record, so the returned count is dropped.
  fields.Size(2, "n_sparse_inputs", &embedding->n_sparse_inputs);
  fields.Version(3, &embedding->version, kAbsentLayerVersion);
  return fields;
}

FieldTable SparseOutputDnnFields(SparseOutputDnnLayerConfig* layer) {
  FieldTable fields("SparseOutputDnnLayerConfig");
  fields.Nested(1, "base_config", BaseReader(&layer->base_config));
  fields.Size(2, "n_sparse_outputs", &layer->n_sparse_outputs);
  fields.Version(3, &layer->version, kAbsentLayerVersion);
  return fields;
}

LayerFieldTable SvdfFields(SvdfLayerConfig* svdf) {
  LayerFieldTable fields("SvdfLayerConfig", svdf, /*weight_type_id=*/10, /*version_id=*/3);
  fields.Scalar(4, "activation", &svdf->activation);
  // Each output has `rank` filters. With 4 outputs, rank 2 and a memory size of 8 there are 8
  // filters: a feature matrix has 8 * n_inputs values and the time matrix 64, while the biases
  // stay at 4, one per output.
  const Count filters = fields.outputs() * fields.Size(5, "rank", &svdf->rank);
  const Count memory = fields.Size(6, "memory_size", &svdf->memory_size);
  fields.Array(7, "biases", &svdf->biases, fields.outputs());
  const Count connections = fields.InputConnections(8);
  fields.Matrices(11, "feature_weight_matrices", &svdf->feature_weight_matrices, connections,
                  fields.inputs() * filters);
  fields.Matrix(12, "time_weight_matrix", &svdf->time_weight_matrix, filters * memory);
  return fields;
}

// Lists the members inherited from DnnLayerConfig again, as DnnFields cannot serve here: this
// record has other ids for many of them, such as 9 instead of 7 for `weight_type`.
LayerFieldTable RecurrentFields(RecurrentLayerConfig* recurrent) {
  LayerFieldTable fields("RecurrentLayerConfig", recurrent, /*weight_type_id=*/9,
                         /*version_id=*/23);
  const Count& inputs = fields.inputs();
  const Count& outputs = fields.outputs();
  fields.Scalar(3, "activation", &recurrent->activation);
  // Every stream carries the ids of these two arrays, also where they are empty.
  fields.Obsolete({6, 8, 12}, "recurrent_weights", &recurrent->OBSOLETE_recurrent_weights,
                  outputs * outputs, Presence::kRequired);
  fields.Obsolete({4, 7, 10}, "weights", &recurrent->OBSOLETE_weights, outputs * inputs);
  fields.Array(5, "biases", &recurrent->biases, outputs);
  fields.Range(14, "OBSOLETE_weight_dot_input", &recurrent->OBSOLETE_weight_dot_input);
  fields.Range(16, "recurrent_dot_hidden", &recurrent->recurrent_dot_hidden);
  const Count connections = fields.InputConnections(18);
  fields.Matrices(20, "weight_matrices", &recurrent->weight_matrices, connections,
                  inputs * outputs);
  fields.Ranges(21, "weight_dot_input", &recurrent->weight_dot_input, connections);
  // One matrix for the layer, however many connections it has, because it weighs the layer's own
  // output.
  fields.Matrix(24, "recurrent_weight_matrix", &recurrent->recurrent_weight_matrix,
                outputs * outputs);
  return fields;
}

// `n_inputs` and `n_outputs` size nothing in this record; the arrays follow the filters. With 32
// filters of dimension 8, the matrix has 256 values and there are 32 biases.
LayerFieldTable ConvolutionFields(ConvolutionLayerConfig* convolution) {
  LayerFieldTable fields("ConvolutionLayerConfig", convolution, /*weight_type_id=*/10,
                         /*version_id=*/17);
  const Count dimension = fields.Size(3, "filter_dimension", &convolution->filter_dimension);
  const Count filters = fields.Size(4, "n_filters", &convolution->n_filters);
  fields.Size(5, "n_convolutions", &convolution->n_convolutions);
  fields.Size(6, "pooling_dimension", &convolution->pooling_dimension);
  fields.Obsolete({7, 9, 11}, "filters", &convolution->OBSOLETE_filters, filters * dimension);
  fields.Array(8, "biases", &convolution->biases, filters);
  fields.Range(13, "filters_dot_input", &convolution->filters_dot_input);
  // The count is dropped because all connections share one filter matrix, but the call is still
  // needed to declare the connection ids.
  fields.InputConnections(15);
  fields.Matrix(18, "filter_matrix", &convolution->filter_matrix, filters * dimension);
  fields.Scalar(19, "activation", &convolution->activation);
  return fields;
}

}  // namespace

bool DnnLayerConfig::Read(InputStream* stream) { return ReadByTable<DnnFields>(stream, this); }

bool DnnWithAuxInputLayerConfig::Read(InputStream* stream) {
  return ReadByTable<DnnWithAuxInputFields>(stream, this);
}

bool EmbeddingLayerConfig::Read(InputStream* stream) {
  return ReadByTable<EmbeddingFields>(stream, this);
}

bool SparseOutputDnnLayerConfig::Read(InputStream* stream) {
  return ReadByTable<SparseOutputDnnFields>(stream, this);
}

bool SvdfLayerConfig::Read(InputStream* stream) { return ReadByTable<SvdfFields>(stream, this); }

bool RecurrentLayerConfig::Read(InputStream* stream) {
  return ReadByTable<RecurrentFields>(stream, this);
}

bool ConvolutionLayerConfig::Read(InputStream* stream) {
  return ReadByTable<ConvolutionFields>(stream, this);
}

}  // namespace qev
