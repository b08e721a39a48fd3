/*
 * Runs small networks through Inference and checks what a caller sees after bad arguments, saved
 * state, changed frame counts, several threads and failed allocations. TestNetwork loads a
 * description and builds the network; its Compute fills the input of batch 0, runs, and returns
 * that batch's output. State lives on between runs, so several checks compare a network with a
 * fresh or untouched one, or with its own earlier output.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "support/allocation_probe.h"
#include "support/log_capture.h"
#include "test_network.h"

namespace qev {
namespace {

using test::SummingLayer;
using test::TestNetwork;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr test::SampleLayers kFloat;

TEST(Running, BadIndicesAndNamesGiveNull) {
  const TestNetwork two(kFloat.Recurrent(1, 1).Network(), 2);
  const TestNetwork one(kFloat.Dnn(1, 1).Network());
  const test::LogCapture log;
  // A refused lookup must not write the size, so -7 has to be there still after all of them.
  int32_t size = -7;
  EXPECT_EQ(two->GetMaxBatchSize(), 2);
  EXPECT_EQ(two->GetInputBuffer(-1), nullptr);
  EXPECT_EQ(two->GetOutputBuffer(2), nullptr);
  two->ResetBatchState(2);
  // Batch 0 exists here, but a lookup by layer name is refused once the network has two batches.
  EXPECT_EQ(two->GetOutputBuffer("layer_0", 0, &size), nullptr);
  EXPECT_EQ(one->GetOutputBuffer("layer_0", 1, &size), nullptr);
  EXPECT_EQ(one->GetOutputBuffer("layer_1", 0, &size), nullptr);
  EXPECT_EQ(one->GetLayerBuffer("layer_0", &size), nullptr);
  EXPECT_EQ(one->GetLayerBuffer("layer_1", &size), nullptr);
  EXPECT_EQ(size, -7);
  EXPECT_THAT(log.text(),
              testing::AllOf(HasSubstr("0 <= index"), HasSubstr("max_batch_size_ > index"),
                             HasSubstr("only available for single batch inferences.")));
}

TEST(Running, TheLaterLayerHasASharedNameAndAnIdMayBeNegative) {
  const auto named = [](test::RecordBuilder layer) {
    return layer.U8(8, 5).Text(7, std::string("twin") + '\0', test::kStreamAlignment);
  };
  const TestNetwork network(test::NetworkRecord(
      1, 1,
      {named(SummingLayer(5, kInputLayerMode, {0}, {{1, 2}, {2, 2}})),
       named(SummingLayer(2, 0, {1, 2}, {{0, -1}})), SummingLayer(-1, kOutputLayerMode, {0})}));
  network.Compute({3});
  int32_t size = 0;
  // Layer 5 outputs 3 and reaches layer 2 over two connections, 3 + 3 = 6. Getting 6 rather than 3
  // for "twin" shows that the later layer answers to the shared name.
  for (const char* name : {"twin", "layer_-1"}) {
    EXPECT_THAT(network->GetOutputBuffer(name, 0, &size), testing::Pointee(6)) << name;
  }
}

TEST(Running, ACopyOfTheStateRestoresIt) {
  EXPECT_FALSE(TestNetwork(kFloat.Dnn(1, 1).Network())->IsStateful());
  const TestNetwork network(kFloat.Lstm(2, 3, 5).Network());
  EXPECT_TRUE(network->IsStateful());
  network.Compute({1, 2});
  int32_t size = 0;
  uint8_t* const state = network->GetState(&size);
  const test::Bytes saved(state, state + size);
  const std::vector<float> expected = network.Compute({1, 2});
  // The state must have moved on here, or the restored run below would prove nothing.
  EXPECT_NE(network.Compute({1, 2}), expected);
  std::copy(saved.begin(), saved.end(), state);
  EXPECT_EQ(network.Compute({1, 2}), expected);
}

TEST(Running, ACycleFeedsTheNextComputeUntilItsBufferMoves) {
  const TestNetwork network(
      test::NetworkRecord(1, 1,
                          {SummingLayer(0, kInputLayerMode, {0, 1}, {{0, 1}}),
                           SummingLayer(1, kOutputLayerMode, {0}, {{1, 0}})}));
  // Layer 0 adds the input to what layer 1 sent in the run before: 1 + 0 = 1, then 2 + 1 = 3.
  // Setting the same frame count keeps that value, while going to 2 frames drops it, or the first
  // frame would give 4 + 3 = 7.
  EXPECT_THAT(network.Compute({1}), ElementsAre(1));
  ASSERT_TRUE(network->SetNumFrames(1, false));
  EXPECT_THAT(network.Compute({2}), ElementsAre(3));
  ASSERT_TRUE(network->SetNumFrames(2, false));
  EXPECT_THAT(network.Compute({4, 5}, 2), ElementsAre(4, 5));
}

TEST(Running, AFrameCountThatIsRefusedChangesNothing) {
  const TestNetwork network(kFloat.Recurrent(2, 3).Network());
  const TestNetwork untouched(kFloat.Recurrent(2, 3).Network());
  EXPECT_EQ(network.Compute({1, 2}), untouched.Compute({1, 2}));
  EXPECT_FALSE(network->SetNumFrames(-1, true));
  EXPECT_FALSE(network->SetNumFrames(INT32_MAX, true));
  // Both networks have run equally often, so equal outputs mean that the refused calls left the
  // recurrent state alone too.
  EXPECT_EQ(network.Compute({1, 2}), untouched.Compute({1, 2}));

  test::ExpectCleanAllocationFailures([&] {
    const auto fresh = CreateInference(&network.model, 2, 1, 1);
    if (fresh == nullptr) return false;
    const bool resized = fresh->SetNumFrames(50, false);
    fresh->GetInputBuffer(1);
    // Compute stands first so that it runs even after a failed resize, which must leave a network
    // that can still be used.
    return fresh->Compute() && resized;
  });
}

TEST(Running, WithoutFramesNothingIsComputed) {
  const TestNetwork network(kFloat.Recurrent(20, 30).Network(), 3, 1, 0);
  EXPECT_NE(network->GetInputBuffer(2), nullptr);
  EXPECT_TRUE(network->Compute());
  EXPECT_NE(network->GetOutputBuffer(2), nullptr);
  ASSERT_TRUE(network->SetNumFrames(1, false));
  const std::vector<float> input = test::FloatNoise(20);
  // The run over no frames must leave no trace: the first real frame gives what a new network
  // gives.
  EXPECT_EQ(network.Compute(input), TestNetwork(kFloat.Recurrent(20, 30).Network()).Compute(input));
}

TEST(Running, TheAuxiliaryInputOutlastsAChangeOfFrames) {
  const TestNetwork network(kFloat.DnnWithAuxInput(1, 1, 2).Network());
  int32_t size = 0;
  network->GetLayerBuffer("layer_0", &size)[1] = 8;
  ASSERT_TRUE(network->SetNumFrames(2, true));
  const float* const buffer = network->GetLayerBuffer("layer_0", &size);
  EXPECT_THAT(std::vector<float>(buffer, buffer + 4), ElementsAre(0, 8, 0, 0));
}

TEST(Running, AFrameReportsItsFirstBadIdOrIndexOnce) {
  const TestNetwork embedding(kFloat.Embedding(3, 9, 4).Network(), 1, 3);
  const TestNetwork sparse(kFloat.SparseOutput(1, 3, 4).Network(), 1, 3);
  // With 4 dense outputs, 3 is the last valid index. Both 4 and -1 are bad, but only 4, the first
  // of them, may be logged.
  const int32_t indices[] = {3, 4, -1};
  int32_t size = 0;
  // The buffer is one of floats, so the integers go in as raw bits; assigning them would convert
  // each value.
  std::memcpy(sparse->GetLayerBuffer("layer_0", &size), indices, sizeof(indices));

  const test::LogCapture log;
  // NAN and 4 are outside the table of 4 rows and add nothing, so the result is that of id 2
  // alone.
  EXPECT_EQ(embedding.Compute({NAN, 2, 4}),
            TestNetwork(kFloat.Embedding(1, 9, 4).Network()).Compute({2}));
  sparse.Compute({1});
  const auto says = [](const char* text) {
    return testing::Field(&test::LogLine::text, HasSubstr(text));
  };
  EXPECT_THAT(log.lines(), ElementsAre(says("sparse_input_index >= 0"),
                                       says("sparse_output_index < GetDenseOutputCount()")));
}

TEST(Running, AnAllocationThatFailsAmongTheShardsLeavesNoWorkerRunning) {
  const TestNetwork network(kFloat.Dnn(64, 64).Network(), 1, 3);
  test::ExpectCleanAllocationFailures([&] {
    // The new network goes away when the lambda returns or throws, so a shard still at work then
    // would use freed memory.
    const auto fresh = CreateInference(&network.model, 1, 3, 1);
    return fresh != nullptr && fresh->GetInputBuffer(0) != nullptr && fresh->Compute();
  });
}

TEST(Running, ALayerWhoseRunFailsForgetsItsInputs) {
  // The output layer waits for the input layer and for the one between them. Had it kept its
  // inputs, the next walk would run it as soon as the input layer delivered, on the old output of
  // the one between.
  const test::RecordBuilder description = test::NetworkRecord(
      1, 1,
      {SummingLayer(0, kInputLayerMode, {0}, {{1, 2}, {3, 1}}), SummingLayer(1, 0, {3}, {{2, 2}}),
       SummingLayer(2, kOutputLayerMode, {1, 2})});
  const TestNetwork network(description, 1, 3);
  const std::vector<float> expected = TestNetwork(description).Compute({2});
  ASSERT_THAT(expected, ElementsAre(4));

  const auto compute = [&] {
    // Failing runs use 1 and the checks use 2, so that a stale output shows: the layer between
    // would still hold 1, and the sum would be 2 + 1 = 3 instead of 4.
    network->GetInputBuffer(0)[0] = 1;
    network->Compute();
  };
  const int64_t count = test::MeasureHeapUse(compute).allocations;
  ASSERT_GT(count, 0);
  for (int64_t index = 0; index < count; ++index) {
    bool thrown = false;
    const auto fails = [&] {
      try {
        compute();
      } catch (const std::bad_alloc&) {
        thrown = true;
      }
    };
    test::MeasureHeapUse(fails, index);
    EXPECT_TRUE(thrown) << "allocation " << index << " failed unnoticed";
    // The same network serves the whole loop, so each failure must leave it fit for the next run
    // as well.
    EXPECT_EQ(network.Compute({2}), expected) << "after allocation " << index << " failed";
  }
}

}  // namespace
}  // namespace qev
