#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "speech/qev/engines/net/inference.h"
#include "support/network_descriptions.h"
#include "support/sample_layers.h"

namespace test {

// A description that loads, and the network built from it unless that was refused.
struct TestNetwork {
  explicit TestNetwork(const RecordBuilder& description, int32_t batches = 1, int32_t threads = 1,
                       int32_t frames = 1) {
    EXPECT_EQ(LoadNetwork(description.Encode(), &model), qev::LOAD_OK);
    network = qev::CreateInference(&model, batches, threads, frames);
  }

  qev::Inference* operator->() const { return network.get(); }

  // For batch 0, with as many frames as the network has.
  std::vector<float> Compute(const std::vector<float>& input, int32_t frames = 1) const {
    std::copy(input.begin(), input.end(), network->GetInputBuffer(0));
    EXPECT_TRUE(network->Compute());
    const float* const output = network->GetOutputBuffer(0);
    return {output, output + frames * model.n_outputs};
  }

  qev::NeuralNetworkConfig model;
  std::unique_ptr<qev::Inference> network;
};

// A layer of width 1 that sums its inputs, and feeds the given {connection id, layer id} pairs.
inline RecordBuilder SummingLayer(int16_t id, uint32_t mode, const std::vector<int16_t>& input_ids,
                                  const std::vector<std::pair<int16_t, int16_t>>& targets = {}) {
  const std::vector<float> unused_range(input_ids.size());
  RecordBuilder dnn = DnnRecord(1, {0}, {});
  dnn.I16(12, input_ids.size()).Array(13, input_ids, kStreamAlignment);
  dnn.Records(14, std::vector(input_ids.size(), FloatMatrix({1})));
  dnn.Array(15, unused_range, kStreamAlignment).Array(16, unused_range, kStreamAlignment);
  std::vector<RecordBuilder> connections;
  connections.reserve(targets.size());
  for (const auto& [connection_id, to] : targets) {
    connections.push_back(RecordBuilder().I16(1, connection_id).I16(2, to));
  }
  RecordBuilder layer = LayerRecord(qev::DNN, dnn);
  return layer.I16(3, id).U32(6, mode).U16(4, targets.size()).Records(5, connections);
}

}  // namespace test
