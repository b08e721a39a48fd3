// Before version 3 there was one quantisation, so an 8-bit matrix did not have to name it.

#include "base/logging.h"
#include "speech/qev/network_config_updater.h"

namespace qev {
namespace {

// A type that the matrix already names is kept, so marking twice changes nothing. A null matrix is
// accepted, which lets callers pass optional ones unchecked.
void Mark(const WeightedLayerConfig& layer, QevMatrix* matrix) {
  if (layer.weight_type != TYPE_UINT8 || matrix == nullptr) return;
  if (matrix->quantization_type == NO_QUANTIZATION) matrix->quantization_type = ASYMMETRIC_UINT8;
}

void MarkPerConnection(const WeightedLayerConfig& layer, std::vector<QevMatrix>& matrices) {
  // Goes by the record's count, so the vector must hold at least that many matrices.
  for (int i = 0; i < layer.n_input_connections; ++i) Mark(layer, &matrices[i]);
}

void MarkDnn(DnnLayerConfig& dnn) { MarkPerConnection(dnn, dnn.weight_matrices); }

void MarkLstm(LstmLayerConfig& lstm) {
  for (const LstmGate which : kLstmGates) {
    if (!lstm.UsesGate(which)) continue;
    LstmGateConfig& gate = lstm.gates[which];
    MarkPerConnection(lstm, gate.input_weight_matrices);
    Mark(lstm, gate.recurrent_weights_matrix.get());
    // May be null: the upgrade from version 1 makes no peephole matrix for the cell gate.
    Mark(lstm, gate.peephole_weights_matrix.get());
  }
  if (lstm.has_projection_matrix) Mark(lstm, lstm.output_weights_matrix.get());
}

void MarkRecurrent(RecurrentLayerConfig& recurrent) {
  MarkDnn(recurrent);
  Mark(recurrent, recurrent.recurrent_weight_matrix.get());
}

void MarkConvolution(ConvolutionLayerConfig& convolution) {
  Mark(convolution, convolution.filter_matrix.get());
}

void MarkDnnWithAuxInput(DnnWithAuxInputLayerConfig& layer) {
  MarkDnn(layer.base_dnn);
  // The layer has a weight type besides that of its base network. Mark tests the base's, so the
  // auxiliary matrix is marked only when both are 8-bit.
  if (layer.weight_type == TYPE_UINT8) Mark(layer.base_dnn, layer.auxiliary_weight_matrix.get());
}

void MarkSvdf(SvdfLayerConfig& svdf) {
  MarkPerConnection(svdf, svdf.feature_weight_matrices);
  Mark(svdf, svdf.time_weight_matrix.get());
}

// Selects the marker by `config_type`, which must match the record, as the casts are unchecked.
// Embedding and sparse output layers are marked through the plain DNN inside them.
bool MarkLayer(LayerConfig& layer) {
  switch (layer.config_type) {
    case LSTM:
      MarkLstm(layer.As<LstmLayerConfig>());
      return true;
    case DNN:
      MarkDnn(layer.As<DnnLayerConfig>());
      return true;
    case RECURRENT:
      MarkRecurrent(layer.As<RecurrentLayerConfig>());
      return true;
    case CONVOLUTION:
      MarkConvolution(layer.As<ConvolutionLayerConfig>());
      return true;
    case DNN_WITH_AUX_INPUT:
      MarkDnnWithAuxInput(layer.As<DnnWithAuxInputLayerConfig>());
      return true;
    case EMBEDDING:
      MarkDnn(layer.As<EmbeddingLayerConfig>().base_config);
      return true;
    case SPARSE_OUTPUT_DNN:
      MarkDnn(layer.As<SparseOutputDnnLayerConfig>().base_config);
      return true;
    case SVDF:
      MarkSvdf(layer.As<SvdfLayerConfig>());
      return true;
  }
  // Reached by a value outside the enumeration. Having no default case lets a compiler warn when a
  // new enumerator is not handled.
  LOG(ERROR) << "Invalid layer type: " << layer.config_type;
  return false;
}

}  // namespace

// Also fits what UpdateVersion1To2 produces, whose matrices name no quantization type. It stops at
// the first unknown layer, with the earlier ones already marked.
bool UpdateVersion2To3(NeuralNetworkConfig* config) {
  for (uint32_t i = 0; i < config->layers_size; ++i) {
    if (!MarkLayer(*config->layers[i])) return false;
  }
  return true;
}

}  // namespace qev
