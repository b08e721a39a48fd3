// Version 1 is a chain: layer i feeds layer i + 1 through connection i + 1, and its weights are
// bare arrays. The arrays stay in the records, so each block that the upgrade adds is charged to
// `tally`, the description's count of what its records take, before it is taken.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/check.h"
#include "speech/dorix/data/log.h"
#include "speech/qev/network_config_updater.h"

namespace qev {
namespace {

// Makes the array hold exactly one element, to match the single input connection that
// ConvertRecord gives the layer. The name serves the log alone.
template <typename T>
bool SetToOne(const char* name, T value, PrimitiveArray<T>* array, int64_t* tally) {
  if (!array->Allocate(1, sizeof(T), tally)) {
    return speech_data::FailWith("Failed to alloc %s", name);
  }
  (*array)[0] = value;
  return true;
}

// Splits one range into the two parallel arrays of `ranges`, one entry each. The temporary strings
// live until the whole expression ends, so the c_str() pointers hold during the calls.
bool SetToOne(const std::string& stem, DotRange range, DotRanges* ranges, int64_t* tally) {
  return SetToOne((stem + "_min").c_str(), range.min, &ranges->min, tally) &&
         SetToOne((stem + "_max").c_str(), range.max, &ranges->max, tally);
}

// A matrix that the layer does not use may lack its source, and then keeps the fill pattern.
// Convert it after a used one of its size, which proves that the stream backs that much memory.
enum class Use { kUsed, kUnused };

// Copies the first `size` values of the array that `type` selects into a new matrix. The matrix
// starts from its defaults, so its layout is 0 and it has no quantization type, which is what
// UpdateVersion2To3 looks for in an 8-bit layer.
bool ConvertMatrix(StorageType type, const ObsoleteWeights& weights, int64_t size, Use use,
                   QevMatrix* matrix, int64_t* tally) {
  const bool is_float = type == TYPE_FLOAT;
  const AlignedBytes& source =
      is_float ? static_cast<const AlignedBytes&>(weights.floats) : weights.uint8;
  // Compares whole elements, and a longer source will do. A 3 x 4 float matrix needs 12 values: 48
  // bytes suffice, while 47 count as 11 values.
  const bool has_source = static_cast<int64_t>(source.byte_size() / (is_float ? 4 : 1)) >= size;
  if (!has_source && use == Use::kUsed) {
    LOG(ERROR) << "A version 1 layer lacks weights that it uses.";
    return false;
  }
  *matrix = QevMatrix(type);
  if (!matrix->ReallocateValues(size, tally)) return false;
  const size_t bytes = size * QevMatrix::ElementSize(type);
  // A size of 0 counts as having a source even if the array is empty. Both pointers may then be
  // null, which memcpy must not be given.
  if (has_source && bytes > 0) std::memcpy(matrix->mutable_values(), source.bytes(), bytes);
  matrix->range_min = weights.range_min;
  matrix->range_max = weights.range_max;
  return true;
}

bool ConvertMatrix(StorageType type, const ObsoleteWeights& weights, int64_t size, Use use,
                   std::unique_ptr<QevMatrix>* matrix, int64_t* tally) {
  *matrix = std::make_unique<QevMatrix>();
  return ConvertMatrix(type, weights, size, use, matrix->get(), tally);
}

// Leaves exactly one matrix in the vector, for the layer's one input. The clear matters, as
// kernels and upgrades find a connection's matrix by its index.
bool ConvertMatrix(StorageType type, const ObsoleteWeights& weights, int64_t size,
                   std::vector<QevMatrix>* per_connection, int64_t* tally) {
  per_connection->clear();
  return ConvertMatrix(type, weights, size, Use::kUsed, &per_connection->emplace_back(), tally);
}

// Widens before multiplying: 50000 inputs by 50000 outputs are 2.5 billion weights, more than a
// 32-bit int holds.
bool ConvertWeights(DnnLayerConfig& dnn, int64_t* tally) {
  return ConvertMatrix(dnn.weight_type, dnn.OBSOLETE_weights, int64_t{dnn.n_inputs} * dnn.n_outputs,
                       &dnn.weight_matrices, tally) &&
         SetToOne("weight_dot_input", dnn.OBSOLETE_weight_dot_input, &dnn.weight_dot_input, tally);
}

bool ConvertWeights(RecurrentLayerConfig& recurrent, int64_t* tally) {
  // The cast selects the overload for the feed-forward part. Without it the call would pick this
  // same function and recurse without end.
  return ConvertWeights(static_cast<DnnLayerConfig&>(recurrent), tally) &&
         ConvertMatrix(recurrent.weight_type, recurrent.OBSOLETE_recurrent_weights,
                       int64_t{recurrent.n_outputs} * recurrent.n_outputs, Use::kUsed,
                       &recurrent.recurrent_weight_matrix, tally);
}

bool ConvertWeights(ConvolutionLayerConfig& convolution, int64_t* tally) {
  return ConvertMatrix(convolution.weight_type, convolution.OBSOLETE_filters,
                       int64_t{convolution.n_filters} * convolution.filter_dimension, Use::kUsed,
                       &convolution.filter_matrix, tally);
}

// Converts a gate's input, recurrent and peephole weights. With 4 cells, 3 inputs and 2 outputs
// these are 12, 8 and 4 values. An unused gate gets no input matrices, but still gets the others
// at full size. The cell gate has no peephole weights to convert.
bool ConvertGate(LstmLayerConfig& lstm, LstmGate which, int64_t* tally) {
  LstmGateConfig& gate = lstm.gates[which];
  const StorageType type = lstm.weight_type;
  const int64_t cells = lstm.n_cells;
  const Use use = lstm.UsesGate(which) ? Use::kUsed : Use::kUnused;
  if (use == Use::kUnused) {
    gate.input_weight_matrices.clear();
    gate.input_dot = {};
  } else if (!ConvertMatrix(type, gate.OBSOLETE_input_weights, cells * lstm.n_inputs,
                            &gate.input_weight_matrices, tally) ||
             !SetToOne(std::string("input_to_") + kLstmGateNames[which] + "_dot_input",
                       gate.OBSOLETE_input_dot, &gate.input_dot, tally)) {
    return false;
  }
  return ConvertMatrix(type, gate.OBSOLETE_recurrent_weights, cells * lstm.n_outputs, use,
                       &gate.recurrent_weights_matrix, tally) &&
         (which == kCellGate || ConvertMatrix(type, gate.OBSOLETE_peephole_weights, cells, use,
                                              &gate.peephole_weights_matrix, tally));
}

bool ConvertWeights(LstmLayerConfig& lstm, int64_t* tally) {
  for (const LstmGate gate : kLstmGates) {
    if (!ConvertGate(lstm, gate, tally)) return false;
  }
  // This matrix is as large as a gate's recurrent one, so it follows the gates: a used gate has by
  // then shown that the stream held that many values, even if the layer has no projection.
  return ConvertMatrix(
      lstm.weight_type, lstm.OBSOLETE_output_weights, int64_t{lstm.n_outputs} * lstm.n_cells,
      lstm.has_projection_matrix ? Use::kUsed : Use::kUnused, &lstm.output_weights_matrix, tally);
}

// The layer's one input arrives under the layer's own id.
template <typename Record>
bool ConvertRecord(LayerConfig& layer, int64_t* tally) {
  auto& record = layer.As<Record>();
  record.version = kLayerVersion;
  record.n_input_connections = 1;
  // Needs the id that Wire assigns, so the layer must be wired first. The type of `record` then
  // selects the ConvertWeights overload.
  return SetToOne("input_connection_ids", layer.id, &record.input_connection_ids, tally) &&
         ConvertWeights(record, tally);
}

// Accepts four layer types. The cast in ConvertRecord is unchecked, so each case must name the
// record type that belongs to its enumerator.
bool ConvertConfig(LayerConfig& layer, int64_t* tally) {
  switch (layer.config_type) {
    case LSTM:
      return ConvertRecord<LstmLayerConfig>(layer, tally);
    case DNN:
      return ConvertRecord<DnnLayerConfig>(layer, tally);
    case RECURRENT:
      return ConvertRecord<RecurrentLayerConfig>(layer, tally);
    case CONVOLUTION:
      return ConvertRecord<ConvolutionLayerConfig>(layer, tally);
    default:
      LOG(ERROR) << "Unknown layer type: " << layer.config_type;
      return false;
  }
}

// Holds if the layer still has the default id of -1 and no connections. It must run before Wire,
// which appends a connection and sets the count to 1; an entry already there would make the two
// disagree. The layer mode is not compared, as Wire overwrites it.
bool IsUnwired(const NeuralNetworkConfig* config, uint32_t i) {
  const LayerConfig default_layer;
  return REQUIRE_EQ(config->layers[i]->id, default_layer.id) &&
         REQUIRE_EQ(config->layers[i]->n_connections, default_layer.n_connections) &&
         REQUIRE(config->layers[i]->connections == default_layer.connections);
}

// In a chain of three, layer 0 gets the input mode and connection 1, layer 1 gets mode 0 and
// connection 2, and layer 2 gets the output mode and no connection. A lone layer gets both modes,
// 1 | 2 = 3.
void Wire(uint32_t index, bool is_last, LayerConfig* layer) {
  layer->id = static_cast<int16_t>(index);
  layer->layer_mode = (index == 0 ? kInputLayerMode : 0) | (is_last ? kOutputLayerMode : 0);
  if (is_last) return;
  layer->n_connections = 1;
  Connection& connection = layer->connections.emplace_back();
  connection.id = connection.to = static_cast<int16_t>(index + 1);
}

}  // namespace

// Upgrades the layers in place, in order. If one fails, those before it have already been
// converted, so the description is then in neither version. `config->version` is not touched.
bool UpdateVersion1To2(NeuralNetworkConfig* config, int64_t* record_bytes) {
  for (uint32_t i = 0; i < config->layers_size; ++i) {
    if (!IsUnwired(config, i)) return false;
    LayerConfig& layer = *config->layers[i];
    Wire(i, i + 1 == config->layers_size, &layer);
    if (!ConvertConfig(layer, record_bytes)) return false;
  }
  return true;
}

}  // namespace qev
