// What holds for every layer kind in every format. The vectors check what they compute.

#include <eight_bit_int_gemm/eight_bit_int_gemm.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "support/allocation_probe.h"
#include "test_network.h"

namespace qev {
namespace {

using test::SampleLayer;
using test::SampleLayers;
using MakeLayers = std::vector<SampleLayer> (*)(const SampleLayers&);

// Wide enough for gemmlowp.
std::vector<SampleLayer> EveryKind(const SampleLayers& make) {
  return {make.Dnn(12, 9),         make.DnnWithAuxInput(12, 9, 10), make.Recurrent(12, 9),
          make.Embedding(3, 9, 4), make.SparseOutput(12, 5, 9),     make.Svdf(5, 9, 2, 8),
          make.Lstm(12, 9, 10),    make.Convolution(8, 5, 6, 2)};
}

void InEveryFormat(MakeLayers make_layers, const std::function<void(const SampleLayer&)>& check) {
  for (const QuantizationType type : {NO_QUANTIZATION, ASYMMETRIC_UINT8, SYMMETRIC_INT8}) {
    for (const uint32_t layout : {0, 1}) {
      int index = 0;
      for (const SampleLayer& layer : make_layers({type, layout})) {
        SCOPED_TRACE(testing::Message()
                     << "layer " << index++ << ", quantisation " << type << ", layout " << layout);
        check(layer);
      }
    }
  }
}

// Not negative, so that they are also ids of an embedding.
std::vector<float> Input(int32_t count) {
  std::vector<float> input = test::FloatNoise(count, 7);
  for (float& value : input) value += 1;
  return input;
}

TEST(LayerKinds, NotEvenTheFirstComputeAllocates) {
  InEveryFormat(EveryKind, [](const SampleLayer& layer) {
    gemmlowp::eight_bit_int_gemm::FreePersistentResources();
    const test::TestNetwork network(layer.Network(), 2, 1, 2);
    const std::vector<float> input = Input(2 * layer.n_inputs);
    const test::HeapUse use = test::MeasureHeapUse([&] {
      for (const int32_t batch : {0, 1}) {
        std::copy(input.begin(), input.end(), network->GetInputBuffer(batch));
        network->Compute();
        network->GetOutputBuffer(batch);
      }
      network->ResetState();
    });
    EXPECT_EQ(use.allocations, 0);
  });
}

TEST(LayerKinds, AnyAllocationOfCreationMayFail) {
  InEveryFormat(EveryKind, [](const SampleLayer& layer) {
    const test::TestNetwork loaded(layer.Network());
    test::ExpectCleanAllocationFailures(
        [&] { return CreateInference(&loaded.model, 2, 1, 1) != nullptr; });
  });
}

TEST(LayerKinds, RunWithASizeOfZero) {
  InEveryFormat(test::EveryZeroSize, [](const SampleLayer& layer) {
    const test::TestNetwork network(layer.Network(), 2, 3);
    ASSERT_NE(network.network, nullptr);
    EXPECT_THAT(network.Compute(Input(layer.n_inputs)),
                testing::Each(testing::Not(testing::IsNan())));
  });
}

TEST(LayerKinds, AResetLeavesNoTraceOfExtremeInput) {
  InEveryFormat(EveryKind, [](const SampleLayer& layer) {
    const test::TestNetwork network(layer.Network());
    const std::vector<float> expected = network.Compute(Input(layer.n_inputs));
    for (const float extreme : {3e38f, -INFINITY, NAN}) {
      std::vector<float> input = Input(layer.n_inputs);
      input[1] = extreme;
      network.Compute(input);
    }
    network->ResetState();
    EXPECT_EQ(network.Compute(Input(layer.n_inputs)), expected);
  });
}

}  // namespace
}  // namespace qev
