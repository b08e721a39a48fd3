/*
 * Loads small networks from embedded records and checks how they compute, allocate and keep to
 * their limits. The helpers build descriptions in memory: a working adder, a network that asks for
 * a huge buffer, and an embedding table of a chosen size. A model is read and allocated first, and
 * a state is then built from it, so either step can fail on its own. One test replays recorded
 * vectors, and the last ones check that buffers, weights and possible log lines count towards the
 * budgets for memory and work.
 */
#include <gtest/gtest.h>

#include "base/cost_limits.h"
#include "speech/dorix/endpointer/endpointer_case.h"
#include "speech/dorix/hotword/hotword_vectors.h"
#include "speech/dorix/nn/small_network_case.h"
#include "speech/dorix/nn/test_network.h"
#include "support/allocation_probe.h"
#include "support/log_capture.h"
#include "support/network_descriptions.h"
#include "support/sample_layers.h"
#include "support/small_networks.h"

namespace dorix {
namespace {

using test::NnEmbeddedRecord;
using test::RecordBuilder;
using test::SmallNetwork;

TEST(Vectors, embedded) {
  const std::map<std::string, void (*)(const test::VectorCase&)> protocols = {
      {"small_network", test::RunSmallNetworkCase},
      {"endpointer", test::RunEndpointerCase},
      {"hotword", test::RunHotwordCase}};
  // The set covers the keys of all three protocols, since one replay serves them together.
  std::set<std::string> keys = test::HotwordCaseKeys();
  keys.insert({"protocol", "stacker_step", "window_frames"});
  test::ReplayVectors("embedded", keys, [&](const test::VectorCase& vector_case) {
    // at() throws for a protocol that is not in the map, so a misspelt one cannot pass as a case
    // that did nothing.
    protocols.at(vector_case.Text("protocol"))(vector_case);
  });
}

// Of two inputs and one output, which is their sum.
RecordBuilder Adder(uint16_t declared_outputs = 1) {
  // The layer has one output whatever declared_outputs says, so passing 2 describes a network that
  // contradicts its own layer.
  const RecordBuilder dnn = test::DnnRecord(2, {0}, test::FloatMatrix({1, 1}));
  return NnEmbeddedRecord(test::OneLayerNetwork(2, declared_outputs, qev::DNN, dnn).Encode());
}

// A tiny description of a network that needs a buffer of that many floats.
RecordBuilder Hungry(int32_t floats) {
  RecordBuilder layer;
  // The matrices are empty and the buffer size is just a number in field 3, so the file stays
  // small however much memory it asks for.
  layer.Record(1, test::DnnRecord(1, {}, test::FloatMatrix({}))).I32(2, 0).I32(3, floats);
  layer.U16(4, qev::kLayerVersion).U32(5, qev::TYPE_FLOAT).Record(6, test::FloatMatrix({}));
  return NnEmbeddedRecord(test::OneLayerNetwork(1, 0, qev::DNN_WITH_AUX_INPUT, layer).Encode());
}

TEST(EmbeddedNetwork, GoesWithItsArenaOrEarlierAndSurvivesEachFailedAllocation) {
  const test::Bytes file = Adder().Encode();
  // The first network registers the layer factories for good.
  ASSERT_EQ(SmallNetwork(file).Forward({3, 4}), test::Samples{7});
  for (const bool release_early : {false, true}) {
    test::ExpectCleanAllocationFailures([&] {
      const SmallNetwork network(file);
      const bool built = network.state() != nullptr;
      // The releases run also when the network was not built, so they must accept a null state.
      // Without them, the arena has to clean up by itself.
      if (release_early) {
        // The state goes first, as it was built from the model.
        NnStateRelease(network.state());
        NnModelRelease(network.model());
      }
      return built;
    });
  }
}

TEST(EmbeddedNetwork, RunsWithoutAllocating) {
  const SmallNetwork network(Adder().Encode());
  const int16_t input[kNnInputGroupSize] = {};
  const auto run = [&] {
    NnForward(input, network.model(), network.state());
    NnStateReset(network.state());
  };
  EXPECT_EQ(test::MeasureHeapUse(run).allocations, 0);
}

TEST(EmbeddedNetwork, OneThatCannotBeBuiltFailsOnlyItsState) {
  const test::LogCapture log;
  const SmallNetwork network(Adder(/*declared_outputs=*/2).Encode());
  // The mismatch in outputs shows up only when the state is built, so a model that loaded is no
  // proof that a state can be had.
  EXPECT_NE(network.model(), nullptr);
  EXPECT_EQ(network.state(), nullptr);
}

TEST(EmbeddedNetwork, ItsBuffersCountTowardsTheMemoryOfItsOwner) {
  // INT32_MAX floats come to almost 8 GiB, yet the refusal may use less than 64 KiB of heap, so it
  // has to come before the buffer is allocated.
  const test::Bytes huge = Hungry(INT32_MAX).Encode();
  const auto refuse = [&] { EXPECT_EQ(SmallNetwork(huge).model(), nullptr); };
  EXPECT_LT(test::MeasureHeapUse(refuse).bytes, 1 << 16);

  const SmallNetwork network(Hungry(200'000).Encode());
  ASSERT_NE(network.model(), nullptr);
  MemoryArena one_megabyte_left;
  // Charges the arena with all but 1 MiB of its limit without allocating anything, and the
  // callback has nothing to free.
  ASSERT_TRUE(MemoryArenaAttach(
      &one_megabyte_left, kMaxObjectBytes - (1 << 20), [](void*) {}, nullptr));
  const InputWindow window;
  // A state needs 200,000 * 4 = 800,000 bytes. The first fits into 1,048,576, and the rest is too
  // little for the second.
  EXPECT_NE(NnStateAlloc(&window, network.model(), &one_megabyte_left), nullptr);
  EXPECT_EQ(NnStateAlloc(&window, network.model(), &one_megabyte_left), nullptr);
}

// How much an arena that has `room` bytes left grows as it builds the model of `file`, or -1 when
// the model is refused.
int64_t ModelBytes(const test::Bytes& file, size_t room) {
  MemoryArena arena;
  EXPECT_TRUE(MemoryArenaAttach(
      &arena, kMaxObjectBytes - room, [](void*) {}, nullptr));
  // Taken after the attached charge, so the difference at the end covers only the config and the
  // model.
  const size_t before = arena.used;
  ByteBuffer cursor = ByteBufferForReading(file.data(), file.size());
  bool ok = false;
  const NnModelConfig* config = NnModelConfigRead(&cursor, nullptr, &ok, &arena);
  if (NnModelAlloc(/*stacker_step=*/1, config, nullptr, &arena) == nullptr) return -1;
  return static_cast<int64_t>(arena.used - before);
}

// An embedded network of a table of `rows` rows of 16 floats.
test::Bytes Table(int32_t rows) {
  const test::SampleLayer table = test::SampleLayers{}.Embedding(1, 16, rows);
  return NnEmbeddedRecord(table.Network().Encode()).Encode();
}

TEST(EmbeddedNetwork, ItsWeightsCountTowardsTheMemoryOfTheModelThatKeepsThem) {
  const test::Bytes small = Table(1000);
  // The costs that do not depend on the size cancel out, and what remains is exactly 1000 more
  // rows of 16 floats, 64,000 bytes.
  EXPECT_EQ(ModelBytes(Table(2000), kMaxObjectBytes) - ModelBytes(small, kMaxObjectBytes),
            1000 * 16 * int64_t{sizeof(float)});

  // With room for it and the heads of its blocks the model loads; without room for its table it is
  // refused before the table is copied.
  const int64_t needed = ModelBytes(small, kMaxObjectBytes);
  EXPECT_EQ(ModelBytes(small, needed + 1024), needed);
  const test::LogCapture log;
  const auto refuse = [&] { EXPECT_EQ(ModelBytes(small, needed / 2), -1); };
  EXPECT_LT(test::MeasureHeapUse(refuse).bytes, 1000 * 16 * int64_t{sizeof(float)});
}

TEST(EmbeddedNetwork, TheLinesThatItMayLogCountTowardsTheWorkOfAFrame) {
  InputWindow window;
  // The window count multiplies the cost of one run, so even a layer of the smallest size can
  // exceed the limit once a log line is counted for each run.
  window.count = 50'000;
  const auto accepts = [&](const test::SampleLayer& layer) {
    const SmallNetwork network(NnEmbeddedRecord(layer.Network().Encode()).Encode());
    return NnModelAcceptsWindow(network.model(), &window, /*num_channels=*/1);
  };
  constexpr test::SampleLayers kFloat;
  EXPECT_TRUE(accepts(kFloat.Dnn(1, 1)));
  EXPECT_FALSE(accepts(kFloat.Embedding(1, 1, 0)));
  EXPECT_FALSE(accepts(kFloat.SparseOutput(1, 1, 0)));
}

}  // namespace
}  // namespace dorix
