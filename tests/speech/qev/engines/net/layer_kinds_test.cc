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

// The layers are made anew for each of the six pairs of type and layout. The index in the trace
// restarts with each pair, so it is the layer's place in the list that make_layers returns.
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
  // Equal counts must give equal values, since the reset test compares the outputs of separate
  // calls.
  std::vector<float> input = test::FloatNoise(count, 7);
  for (float& value : input) value += 1;
  return input;
}

TEST(LayerKinds, NotEvenTheFirstComputeAllocates) {
  InEveryFormat(EveryKind, [](const SampleLayer& layer) {
    // Gemmlowp keeps its scratch memory for the whole process. Unless it is freed before the
    // network is created, scratch grown for an earlier layer could hide an allocation in this
    // one's first Compute.
    gemmlowp::eight_bit_int_gemm::FreePersistentResources();
    const test::TestNetwork network(layer.Network(), 2, 1, 2);
    // One batch's input for two frames, made outside the measurement so that its own allocation
    // does not count. Both batches get the same values.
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
    // The description is loaded once, outside the callback, so that only creation is put to the
    // test. The network made there is destroyed before the callback returns.
    test::ExpectCleanAllocationFailures(
        [&] { return CreateInference(&loaded.model, 2, 1, 1) != nullptr; });
  });
}

TEST(LayerKinds, RunWithASizeOfZero) {
  InEveryFormat(test::EveryZeroSize, [](const SampleLayer& layer) {
    const test::TestNetwork network(layer.Network(), 2, 3);
    // This returns from the lambda only, so the remaining layers and formats are still checked.
    // For a layer without outputs, the check below holds trivially.
    ASSERT_NE(network.network, nullptr);
    EXPECT_THAT(network.Compute(Input(layer.n_inputs)),
                testing::Each(testing::Not(testing::IsNan())));
  });
}

TEST(LayerKinds, AResetLeavesNoTraceOfExtremeInput) {
  InEveryFormat(EveryKind, [](const SampleLayer& layer) {
    const test::TestNetwork network(layer.Network());
    const std::vector<float> expected = network.Compute(Input(layer.n_inputs));
    // There is no reset between these inputs, so their effects may pile up in the state. A NaN
    // left there would tend to spread through every later frame, and the exact comparison at the
    // end would fail on it, as NaN equals nothing.
    for (const float extreme : {3e38f, -INFINITY, NAN}) {
      std::vector<float> input = Input(layer.n_inputs);
      // Every layer of EveryKind therefore needs at least two inputs.
      input[1] = extreme;
      network.Compute(input);
    }
    network->ResetState();
    EXPECT_EQ(network.Compute(Input(layer.n_inputs)), expected);
  });
}

std::vector<float> Scaled(std::vector<float> values, float scale) {
  for (float& value : values) value *= scale;
  return values;
}

// The largest float below 2^-51, the smallest factor of a float product.
constexpr float kTiny = 0x1.fffffep-52F;
// A factor that makes a product with kTiny plain to see.
constexpr float kHuge = 0x1p60F;

TEST(LayerKinds, FloatProductsTakeFactorsBelowTheSmallestAsZero) {
  for (const uint32_t layout : {0, 1}) {
    const auto of_weights = [&](float scale) {
      return EveryKind({NO_QUANTIZATION, layout, RECTIFIED_LINEAR, scale});
    };
    const std::vector<SampleLayer> tiny = of_weights(kTiny);
    const std::vector<SampleLayer> zero = of_weights(0);
    const std::vector<SampleLayer> huge = of_weights(kHuge);
    for (size_t i = 0; i < tiny.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "layer " << i << ", layout " << layout);
      const std::vector<float> input = Input(tiny[i].n_inputs);
      const auto compute = [](const SampleLayer& layer, const std::vector<float>& values) {
        return test::TestNetwork(layer.Network()).Compute(values);
      };
      // A weight of kTiny times an input of kHuge would be about 2^-51 * 2^60 = 512 if it were
      // multiplied out, so a kernel that keeps such weights differs clearly from one with zero
      // weights.
      EXPECT_EQ(compute(tiny[i], Scaled(input, kHuge)), compute(zero[i], Scaled(input, kHuge)));
      // Now the inputs are the tiny factor. Input adds 1 to its noise, and halving kTiny keeps
      // values of up to 2 from exceeding it once scaled.
      EXPECT_EQ(compute(huge[i], Scaled(input, kTiny / 2)), compute(huge[i], Scaled(input, 0)));
    }
  }
}

// A state that is a factor of a float product is kept without the values below the smallest.
TEST(LayerKinds, StatesKeepNoFactorBelowTheSmallest) {
  const auto state_after_a_frame = [](const test::SampleLayer& layer, float input_scale) {
    const test::TestNetwork network(layer.Network());
    network.Compute(Scaled(Input(layer.n_inputs), input_scale));
    int32_t bytes = 0;
    const auto* const state = reinterpret_cast<const float*>(network->GetState(&bytes));
    // The state is copied because the network that owns it is destroyed on return. Its size is in
    // bytes, hence the division.
    return std::vector<float>(state, state + bytes / sizeof(float));
  };
  // A cell may be clipped at either end, to limit or -limit, so signs are dropped. Only the first
  // count values are looked at, for the LSTM its 5 cells.
  const auto magnitudes = [](const std::vector<float>& values, size_t count) {
    std::vector<float> result;
    for (size_t i = 0; i < count; ++i) result.push_back(std::fabs(values[i]));
    return result;
  };
  // Cells clipped to a limit below the smallest factor are 0; at the smallest they keep it.
  for (const float limit : {kTiny, 0x1p-51F}) {
    test::SampleLayer lstm = test::SampleLayers().Lstm(2, 3, 5);
    lstm.config.F32(4, limit);
    // The limits are so small that every cell is expected to reach them. Just below 2^-51 each
    // must become 0, while at 2^-51 each must keep exactly that magnitude.
    EXPECT_THAT(magnitudes(state_after_a_frame(lstm, 1), 5),
                testing::Each(limit == kTiny ? 0 : limit));
  }
  // An SVDF filter remembers each projection of the input, here of weights and inputs of 2^-30.
  const test::SampleLayer svdf =
      test::SampleLayers{NO_QUANTIZATION, 0, RECTIFIED_LINEAR, 0x1p-30F}.Svdf(3, 2, 1, 2);
  // The projections are around 2^-30 * 2^-30 = 2^-60, below 2^-51, so none is kept. With inputs of
  // 2^-20 they are around 2^-50, and at least one must remain, which shows that the state is not
  // simply always zero.
  EXPECT_THAT(state_after_a_frame(svdf, 0x1p-30F), testing::Each(0));
  EXPECT_THAT(state_after_a_frame(svdf, 0x1p-20F), testing::Contains(testing::Ne(0)));
}

}  // namespace
}  // namespace qev
