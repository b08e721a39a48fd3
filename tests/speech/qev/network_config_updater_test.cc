/*
 * Checks how old descriptions are brought to newer versions. Apart from the last test, which calls
 * NetworkConfigUpdater itself, each one encodes a network and lets LoadNetwork read and upgrade
 * it, so a case must pass the reader before the upgrade can refuse it. Version1Dnn and
 * Version1Lstm give layers with the old weight arrays, and Chain puts layers into a network of a
 * chosen version.
 */
#include "speech/qev/network_config_updater.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "support/log_capture.h"
#include "support/network_descriptions.h"

namespace qev {
namespace {

using test::kStreamAlignment;
using test::LayerRecord;
using test::LoadNetwork;
using test::NetworkRecord;
using testing::ElementsAre;
using R = test::RecordBuilder;

// Three inputs and two outputs, in 8 bits.
R Version1Dnn() {
  R dnn = R().U32(7, TYPE_UINT8).I32(1, 3).I32(2, 2);
  dnn.Array<uint8_t>(6, {1, 2, 3, 4, 5, 6}, kStreamAlignment).F32(8, -1).F32(9, 2).F32(11, 7);
  return dnn.Array<float>(5, {0, 0}, kStreamAlignment);
}

// One input, cell and output, with coupled gates and no projection. Each weight is its field's id.
// The late version 2 excuses the record from the arrays that a case takes away.
R Version1Lstm() {
  R lstm = R().U8(104, 1).U32(20, TYPE_FLOAT).I32(1, 1).I32(2, 1).I32(3, 1);
  for (const uint8_t id : {6, 37, 41, 7, 49, 53, 11, 13, 10}) {
    lstm.Array(id, std::vector<float>(1, id), kStreamAlignment);
  }
  // Coupled gates take 3 × 1 cell = 3 values in field 9.
  return lstm.Array<float>(9, {0, 0, 0}, kStreamAlignment).U16(95, 2);
}

test::Bytes Chain(const std::vector<R>& layers, uint16_t version = 1) {
  return NetworkRecord(3, 2, layers, version).Encode();
}

TEST(NetworkConfigUpdater, WiresOldLayersIntoAChainOfMatrices) {
  NeuralNetworkConfig model;
  ASSERT_EQ(LoadNetwork(Chain(std::vector<R>(3, LayerRecord(DNN, Version1Dnn())), 0), &model),
            LOAD_OK);
  EXPECT_EQ(model.version, 3);
  std::vector<std::vector<int>> wiring;
  for (const auto& layer : model.layers) {
    // Each row holds the id, the mode, the first input connection and the number of outgoing
    // connections, then an id and a target for each of those. So 0, 1, 0, 1, 1, 1 is layer 0 in
    // input mode, fed by connection 0 and sending connection 1 to layer 1.
    wiring.push_back({layer->id, static_cast<int>(layer->layer_mode),
                      layer->As<DnnLayerConfig>().input_connection_ids[0], layer->n_connections});
    for (const Connection& out : layer->connections) {
      wiring.back().insert(wiring.back().end(), {out.id, out.to});
    }
  }
  EXPECT_THAT(wiring, ElementsAre(ElementsAre(0, 1, 0, 1, 1, 1), ElementsAre(1, 0, 1, 1, 2, 2),
                                  ElementsAre(2, 2, 2, 0)));

  const auto& dnn = model.layers[1]->As<DnnLayerConfig>();
  EXPECT_EQ(dnn.version, 2);
  // Version1Dnn gives only the maximum, 7; the minimum of 1 is a default.
  EXPECT_EQ(dnn.weight_dot_input.min[0], 1);
  EXPECT_EQ(dnn.weight_dot_input.max[0], 7);
  const QevMatrix& matrix = dnn.weight_matrices.at(0);
  const auto* values = matrix.values<uint8_t>();
  EXPECT_THAT(test::Bytes(values, values + matrix.size()), ElementsAre(1, 2, 3, 4, 5, 6));
  EXPECT_EQ(matrix.storage_type(), TYPE_UINT8);
  EXPECT_EQ(matrix.quantization_type, ASYMMETRIC_UINT8);
  EXPECT_EQ(matrix.range_min, -1);
  EXPECT_EQ(matrix.range_max, 2);
}

TEST(NetworkConfigUpdater, AnLstmNeedsOnlyTheWeightsThatItUses) {
  NeuralNetworkConfig model;
  ASSERT_EQ(LoadNetwork(Chain({LayerRecord(LSTM, Version1Lstm())}), &model), LOAD_OK);
  // A single layer is both ends of the chain, so it carries both mode bits.
  EXPECT_EQ(model.layers[0]->layer_mode, kInputLayerMode | kOutputLayerMode);
  const auto& lstm = model.layers[0]->As<LstmLayerConfig>();
  // The value names the array that the matrix was made from: 37 is the weight of field 37.
  EXPECT_EQ(*lstm.gates[kCellGate].input_weight_matrices.at(0).values<float>(), 37);
  EXPECT_EQ(*lstm.gates[kOutputGate].recurrent_weights_matrix->values<float>(), 53);
  EXPECT_EQ(*lstm.gates[kInputGate].peephole_weights_matrix->values<float>(), 11);
  // With coupled gates the forget gate has no weights of its own, so the upgrade must not make or
  // demand any.
  EXPECT_TRUE(lstm.gates[kForgetGate].input_weight_matrices.empty());
  // Without a projection there are no output weights to copy. The upgrade still makes a matrix for
  // them, and its first four bytes are 0, 1, 2, 3.
  const auto* unused = lstm.output_weights_matrix->values<uint8_t>();
  EXPECT_THAT(test::Bytes(unused, unused + 4), ElementsAre(0, 1, 2, 3));
}

TEST(NetworkConfigUpdater, RefusesWhatVersion1CannotHave) {
  const R dnn = LayerRecord(DNN, Version1Dnn());
  const std::string lacks = "lacks weights that it uses";
  // The reader accepts all of these. The third case sets the count back to 0 but keeps the
  // connection already read, so the count alone would not reveal it. Version 2 in field 17 excuses
  // a DNN from the reader's check of old weights, which leaves that check to the upgrade. There 2
  // × 2^30 = 2^31 weights no longer fit an int32_t, and a product that wrapped to a negative
  // number would seem covered by the 6 present.
  const std::pair<R, std::string> cases[] = {
      {R(dnn).I16(3, 7), "Check failed: config->layers[i]->id == default_layer.id (7 vs. -1) "},
      {R(dnn).U16(4, 1).Records(5, {R()}), "n_connections == default_layer.n_connections (1 vs"},
      {R(dnn).U16(4, 1).Records(5, {R()}).Then(R().U16(4, 0)), "== default_layer.connections"},
      {LayerRecord(SVDF, R()), "Unknown layer type: 7"},
      {LayerRecord(DNN, Version1Dnn().Without(6).U16(17, 2)), lacks},
      {LayerRecord(DNN, Version1Dnn().U16(17, 2).Then(R().I32(1, 1 << 30))), lacks},
      {LayerRecord(LSTM, Version1Lstm().Without(13)), lacks},
      {LayerRecord(LSTM, Version1Lstm().U8(5, 1)), lacks},
  };
  for (const auto& [layer, message] : cases) {
    const test::LogCapture log;
    NeuralNetworkConfig model;
    EXPECT_EQ(LoadNetwork(Chain({layer}), &model), LOAD_FAILED_UPGRADE) << message;
    EXPECT_THAT(log.text(), testing::HasSubstr(message));
    // A refused upgrade leaves the version at 1, so the model does not pass for an upgraded one.
    EXPECT_EQ(model.version, 1);
  }
}

TEST(NetworkConfigUpdater, Version2MarksOnlyUnmarkedMatricesOf8BitLayers) {
  const auto auxiliary_layer = [](StorageType base_type, QuantizationType quantization) {
    const R matrix = test::ByteMatrix({1}, 0, 1, quantization);
    R layer = R().Record(1, test::DnnRecord(1, {0}, matrix, base_type));
    // Field 5 says TYPE_UINT8 in all three layers, so it is the type of the base DNN that decides
    // whether the auxiliary matrix gets marked.
    layer.I32(2, 1).I32(3, 1).U32(5, TYPE_UINT8).Record(6, matrix);
    return LayerRecord(DNN_WITH_AUX_INPUT, layer);
  };
  NeuralNetworkConfig model;
  ASSERT_EQ(LoadNetwork(Chain({auxiliary_layer(TYPE_UINT8, NO_QUANTIZATION),
                               auxiliary_layer(TYPE_UINT8, SYMMETRIC_INT8),
                               auxiliary_layer(TYPE_FLOAT, NO_QUANTIZATION),
                               LayerRecord(LSTM, R().U32(20, TYPE_UINT8).U8(5, 1))},
                              2),
                        &model),
            LOAD_OK);
  const QuantizationType expected[] = {ASYMMETRIC_UINT8, SYMMETRIC_INT8, NO_QUANTIZATION};
  // The fourth layer, an LSTM without matrices, only has to come through the upgrade, so the loop
  // leaves it out.
  for (int i = 0; i < 3; ++i) {
    const auto& layer = model.layers[i]->As<DnnWithAuxInputLayerConfig>();
    EXPECT_EQ(layer.base_dnn.weight_matrices[0].quantization_type, expected[i]) << i;
    EXPECT_EQ(layer.auxiliary_weight_matrix->quantization_type, expected[i]) << i;
  }
}

TEST(NetworkConfigUpdater, GoesForwardOnlyAndStopsAtItsTarget) {
  // A version equal to the target counts as reached. Going back, from 3 to 2 or from 4 to 3, is
  // refused, and so is 4 as a target.
  const struct {
    uint16_t version, target;
    bool reached;
  } cases[] = {{0, 2, true}, {2, 2, true}, {3, 2, false}, {4, 3, false}, {2, 4, false}};
  for (const auto& [version, target, reached] : cases) {
    NeuralNetworkConfig model;
    model.version = version;
    int64_t record_bytes = 0;
    EXPECT_EQ(NetworkConfigUpdater(&record_bytes).UpdateToVersion(&model, target), reached)
        << version;
    // After a refusal this checks just that the version is not the target, and not how far the
    // update came.
    EXPECT_EQ(model.version == target, reached) << version;
  }
}

}  // namespace
}  // namespace qev
