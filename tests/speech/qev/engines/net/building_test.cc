#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "speech/qev/engines/net/layer_factory.h"
#include "support/allocation_probe.h"
#include "support/log_capture.h"
#include "test_network.h"

namespace qev {
namespace {

using test::RecordBuilder;
using test::SampleLayer;
using test::SummingLayer;
using testing::HasSubstr;

constexpr test::SampleLayers kFloat;
constexpr test::SampleLayers kUnsigned{ASYMMETRIC_UINT8};
constexpr test::SampleLayers kSigned{SYMMETRIC_INT8};
constexpr test::SampleLayers kForGemmlowp{ASYMMETRIC_UINT8, /*layout=*/1};
constexpr int32_t kGemmlowpBatches = 2;  // It only takes products of more than one column.
constexpr uint32_t kIn = kInputLayerMode;
constexpr uint32_t kOut = kOutputLayerMode;

RecordBuilder Graph(const std::vector<RecordBuilder>& layers) {
  return test::NetworkRecord(1, 1, layers);
}

// The layer as a network, after change(its record).
template <typename Change>
RecordBuilder Changed(SampleLayer layer, Change change) {
  change(layer.config);
  return layer.Network();
}

// A layer that nothing feeds, so that its widths are free.
RecordBuilder Beside(const SampleLayer& layer) {
  return Graph({SummingLayer(0, kIn | kOut, {0}), test::LayerRecord(layer.type, layer.config)});
}

struct Refusal {
  const char* message;
  RecordBuilder description;
  int32_t batches = 1;
  int32_t threads = 1;
  int32_t frames = 1;
};

void ExpectRefused(const std::vector<Refusal>& refusals) {
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.message);
    const test::TestNetwork loaded(refusal.description);
    const test::LogCapture log;
    const test::HeapUse use = test::MeasureHeapUse([&] {
      EXPECT_EQ(CreateInference(&loaded.model, refusal.batches, refusal.threads, refusal.frames),
                nullptr);
    });
    EXPECT_THAT(log.text(), HasSubstr(refusal.message));
    EXPECT_LT(use.bytes, 1 << 16);
  }
}

TEST(Building, RefusesGraphsThatCannotRun) {
  const RecordBuilder lone = SummingLayer(0, kIn | kOut, {0});
  ExpectRefused({
      {"Check failed: !layers_.empty() ", Graph({})},
      {"Conflicting layer id exists.", Graph({lone, SummingLayer(0, 0, {0})})},
      {"Check failed: output_layer_ == nullptr ", Graph({lone, SummingLayer(1, kOut, {0})})},
      {"no output layer", Graph({SummingLayer(0, kIn, {0})})},
      {"Input layer 4 has no input", Graph({SummingLayer(4, kIn | kOut, {})})},
      {"missing layer 9", Graph({SummingLayer(0, kIn | kOut, {0}, {{0, 9}})})},
      {"feeds itself", Graph({SummingLayer(0, kIn | kOut, {0, 1}, {{1, 0}})})},
      {"Layer 1 does not list connection 5",
       Graph({SummingLayer(0, kIn, {0}, {{5, 1}}), SummingLayer(1, kOut, {4, 6})})},
      {"Layer 1 has two sources",
       Graph({SummingLayer(0, kIn, {0}, {{1, 1}, {1, 1}}), SummingLayer(1, kOut, {1})})},
      {"Layer 1 has two sources",
       Graph({SummingLayer(0, kIn, {0}, {{1, 1}}), SummingLayer(1, kIn | kOut, {1, 2})})},
      {"max_batch_size >= 1", Graph({lone}), 0},
      {"num_threads >= 1", Graph({lone}), 1, 0},
      {"num_frames >= 0", Graph({lone}), 1, 1, -1},
  });
}

TEST(Building, RefusesRecordsThatTheirKindCannotRun) {
  const RecordBuilder old_dnn = kFloat.Dnn(0, 2).config.U16(17, 1);
  const RecordBuilder log_softmax = kFloat.Dnn(2, 2).config.U32(3, LOG_SOFTMAX);
  ExpectRefused({
      {"Unable to find compatible factory for layer with id: 0",
       Changed(kFloat.Dnn(2, 2), [](auto& dnn) { dnn.U32(7, 2); })},
      {"config_.version > 1", Changed(kFloat.Svdf(2, 2, 1, 2), [](auto& svdf) { svdf.U16(3, 1); })},
      {"Unexpected activation function: 6",
       Changed(kFloat.Svdf(2, 2, 1, 2), [](auto& svdf) { svdf.U32(4, 6); })},
      {"config.weight_type == config.base_dnn.weight_type",
       Changed(kFloat.DnnWithAuxInput(2, 2, 2), [](auto& aux) { aux.U32(5, TYPE_UINT8); })},
      {"config_.version > 1",
       Changed(kFloat.DnnWithAuxInput(2, 2, 2),
               [&](auto& aux) { aux.Record(1, old_dnn).U32(5, TYPE_UINT8); })},
      {"SparseOutputDnnLayer cannot have softmax activation.",
       Changed(kFloat.SparseOutput(2, 1, 2), [&](auto& sparse) { sparse.Record(1, log_softmax); })},
      {"Check failed: config_.activation == ActivationFunctionType::LINEAR || config_.activation "
       "== ActivationFunctionType::RECTIFIED_LINEAR ",
       Changed(kFloat.Recurrent(2, 2), [](auto& recurrent) { recurrent.U32(3, TANH); })},
      {"of_output_gate->quantization_type",
       Changed(kUnsigned.Lstm(2, 2, 2), [](auto& lstm) { lstm.Records(86, {kSigned.Matrix(4)}); })},
      {"of_output_gate->quantization_type",
       Changed(kUnsigned.Lstm(2, 2, 2), [](auto& lstm) { lstm.Record(96, kSigned.Matrix(4)); })},
      {"storage_type()",
       Changed(kUnsigned.Lstm(2, 2, 2), [](auto& lstm) { lstm.Record(102, kFloat.Matrix(2)); })},
  });
}

TEST(Building, RefusesHugeCostsBeforeTakingTheMemory) {
  const RecordBuilder small = kFloat.Dnn(4, 4).Network();
  ExpectRefused({
      {"bytes", small, INT32_MAX},
      {"bytes", small, 1, 1, INT32_MAX},
      {"bytes", small, INT32_MAX, 1, INT32_MAX},
      {"bytes", kFloat.Svdf(1, 1, 1, 1000).Network(), 100'000},
      {"bytes", Beside(kFloat.SparseOutput(1, INT32_MAX, 1)), 1, 1, 0},
      {"bytes", Beside(kUnsigned.Dnn(INT32_MAX, 0))},
      {"bytes", Beside(kFloat.DnnWithAuxInput(1, 0, INT32_MAX))},
      {"bytes", Beside(kForGemmlowp.Convolution(8, 2, 1'500'000, 1))},
      {"operations", Beside(kUnsigned.Convolution(300, 300, 10'000, 10'000))},
      {"operations", Beside(kFloat.Convolution(0, 0, 30'000'000, 1))},
      {"operations", Beside(kFloat.Embedding(1'000'000, 1000, 1))},
      {"operations", Beside(kFloat.SparseOutput(1000, 1'000'000, 1))},
      // Within the limits, but refused for another reason.
      {"output width",
       test::OneLayerNetwork(1, 1, SPARSE_OUTPUT_DNN, kFloat.SparseOutput(1, 1'000'000, 1).config)},
  });
}

TEST(Building, ANetworkOfTinyLayersCostsAtLeastWhatItTakes) {
  std::vector<RecordBuilder> layers = {SummingLayer(0, kIn | kOut, {0})};
  for (int16_t id = 1; id < 1000; ++id) layers.push_back(SummingLayer(id, 0, {0}));
  const test::TestNetwork loaded(Graph(layers));
  const int64_t taken =
      test::MeasureHeapUse([&] { CreateInference(&loaded.model, 1, 1, 1); }).bytes;
  EXPECT_GE(MeasureNetwork(loaded.model).value_or(NetworkCost{}).bytes, taken);
}

// Whatever its size, a layer pays for its stages, its kernels' calls and in 8 bits for quantising
// each input, which chains of the tiniest layers are nearly all of.
TEST(Building, CountsEachTinyLayerOfEveryKindAgainInALongerChain) {
  for (const test::SampleLayers& make : {kFloat, kUnsigned, kSigned}) {
    for (const auto& [name, layer] : test::TiniestOfEachKind(make)) {
      SCOPED_TRACE(name);
      std::vector<int64_t> counts;
      for (const int32_t length : {1, 2, 3}) {
        const test::TestNetwork loaded(test::Chain(layer, length));
        counts.push_back(MeasureNetwork(loaded.model).value_or(NetworkCost{}).operations);
      }
      EXPECT_GT(counts[1] - counts[0], 0);
      EXPECT_EQ(counts[2] - counts[1], counts[1] - counts[0]);
    }
  }
}

// A layer that a walk does not reach right after the one stored before it finds none of its
// blocks in cache, once the network holds more than the cache does; in order, or in a small
// network, it finds them there.
TEST(Building, CountsTheMissesOfEachScatteredLayerOfAChainLargerThanTheCaches) {
  const auto operations = [](const RecordBuilder& description) {
    const test::TestNetwork loaded(description);
    return MeasureNetwork(loaded.model).value_or(NetworkCost{}).operations;
  };
  for (const test::SampleLayers& make : {kFloat, kUnsigned}) {
    for (const auto& [name, layer] : test::TiniestOfEachKind(make)) {
      SCOPED_TRACE(name);
      EXPECT_EQ(operations(test::ScatteredChain(layer, 100)), operations(test::Chain(layer, 100)));
      EXPECT_GT(operations(test::ScatteredChain(layer, 1500)),
                operations(test::Chain(layer, 1500)) + 1500 * 100);
    }
  }
}

// Stored by columns, an id's row has a value in each column: a miss each, once the columns are
// longer than a cache line. In rows, or in columns within a line, the row is read in one sweep.
TEST(Building, CountsAMissForEachValueOfAnEmbeddingRowSpreadOverItsTable) {
  const auto operations = [](const test::SampleLayers& make, int32_t table_rows) {
    const test::TestNetwork loaded(make.Embedding(3, 100, table_rows).Network());
    return MeasureNetwork(loaded.model).value_or(NetworkCost{}).operations;
  };
  constexpr test::SampleLayers kFloatByColumns{NO_QUANTIZATION, /*layout=*/1};
  constexpr test::SampleLayers kUnsignedByColumns{ASYMMETRIC_UINT8, /*layout=*/1};
  EXPECT_EQ(operations(kFloatByColumns, 15), operations(kFloat, 15));
  EXPECT_GT(operations(kFloatByColumns, 16), operations(kFloat, 16));
  EXPECT_EQ(operations(kUnsignedByColumns, 63), operations(kUnsigned, 63));
  EXPECT_GT(operations(kUnsignedByColumns, 64), operations(kUnsigned, 64));
}

// A product counts each multiply-add at what it costs as the weights are stored: one that the
// kernels do alone dearer than one in their vectors. Once a network's weights pass the caches, each
// of their bytes counts, and dearer still where the kernels walk across their storage.
TEST(Building, CountsAProductsMultiplyAddsAtWhatTheyCostAsStored) {
  const auto operations = [](const RecordBuilder& description) {
    const test::TestNetwork loaded(description);
    return MeasureNetwork(loaded.model).value_or(NetworkCost{}).operations;
  };
  constexpr test::SampleLayers kFloatByColumns{NO_QUANTIZATION, /*layout=*/1};
  constexpr test::SampleLayers kUnsignedByColumns{ASYMMETRIC_UINT8, /*layout=*/1};
  // Floats by rows are taken four outputs at a time, by columns four inputs; bytes by rows eight
  // outputs, by columns eight inputs.
  for (const auto& [vectors, alone] :
       {std::pair{kFloat.Dnn(64, 4), kFloat.Dnn(64, 3)},
        {kFloatByColumns.Dnn(4, 64), kFloatByColumns.Dnn(3, 64)},
        {kUnsigned.Dnn(64, 8), kUnsigned.Dnn(64, 7)},
        {kUnsignedByColumns.Dnn(8, 64), kUnsignedByColumns.Dnn(7, 64)}}) {
    EXPECT_GT(operations(alone.Network()), operations(vectors.Network()));
  }
  // 4 MiB each: one stays in the caches, three do not.
  const SampleLayer in_order = kUnsignedByColumns.Dnn(2048, 2048);
  const SampleLayer across = kUnsigned.Dnn(2048, 2048);
  const int64_t one = operations(in_order.Network());
  const int64_t three = operations(test::Chain(in_order, 3));
  EXPECT_GT(three, 3 * one);
  const int64_t dearer_across = operations(across.Network()) - one;
  EXPECT_GT(operations(test::Chain(across, 3)) - three, 3 * dearer_across);
}

TEST(Building, RefusesWhatOnlyARecordMadeInCodeCanHold) {
  test::TestNetwork loaded(kFloat.Dnn(2, 2).Network());
  const test::LogCapture log;
  loaded.model.layers[0]->As<DnnLayerConfig>().biases = {};
  EXPECT_EQ(CreateInference(&loaded.model, 1, 1, 1), nullptr);
  loaded.model.layers[0]->config_type = static_cast<LayerConfigType>(8);
  EXPECT_EQ(CreateInference(&loaded.model, 1, 1, 1), nullptr);
  loaded.model.version = 2;
  EXPECT_EQ(CreateInference(&loaded.model, 1, 1, 1), nullptr);
  EXPECT_THAT(log.text(), HasSubstr("Invalid layer configuration type: 8"));
  EXPECT_THAT(log.text(), HasSubstr("Invalid version. The model's version is: 2, whereas the "
                                    "binary expects version: 3"));
}

// The scratch memory is the process's and never shrinks, so the large layers here must need more of
// it than any other test.
TEST(Building, FailsCleanlyWhereGemmlowpsScratchCannotGrow) {
  const test::TestNetwork live(kForGemmlowp.Dnn(12, 9).Network(), kGemmlowpBatches);
  const std::vector<float> input = test::FloatNoise(12);
  const std::vector<float> expected = live.Compute(input);
  NeuralNetworkConfig large;
  ASSERT_EQ(test::LoadNetwork(kForGemmlowp.Dnn(2048, 300).Network().Encode(), &large), LOAD_OK);

  bool created = false;
  int64_t most_bytes = 0;
  // Each index fails twice, as scratch that has grown stays, and the later allocations move up.
  for (int64_t round = 0; !created; ++round) {
    const auto attempt = [&] {
      try {
        created = CreateInference(&large, kGemmlowpBatches, 1, 1) != nullptr;
      } catch (const std::bad_alloc&) {
        created = false;
      }
    };
    most_bytes = std::max(most_bytes, test::MeasureHeapUse(attempt, round / 2).bytes);
    EXPECT_EQ(test::MeasureHeapUse([&] { live->Compute(); }).allocations, 0);
    EXPECT_EQ(live.Compute(input), expected);
  }
  EXPECT_GT(most_bytes, 2048 * 300) << "the scratch never had to grow";
}

TEST(Building, GrowsGemmlowpsScratchUnderANetworkThatIsRunning) {
  const test::TestNetwork live(kForGemmlowp.Dnn(12, 9).Network(), kGemmlowpBatches);
  const std::vector<float> input = test::FloatNoise(12);
  const std::vector<float> expected = live.Compute(input);
  std::atomic<bool> built{false};
  std::thread builder([&] {
    for (const int32_t outputs : {600, 1200}) {
      const test::TestNetwork large(kForGemmlowp.Dnn(2048, outputs).Network(), kGemmlowpBatches);
      EXPECT_NE(large.network, nullptr);
    }
    built = true;
  });
  while (!built && !HasFailure()) EXPECT_EQ(live.Compute(input), expected);
  builder.join();
}

class FakeFactory : public LayerFactory {
 public:
  explicit FakeFactory(int32_t priority) : priority_(priority) {}

  std::unique_ptr<Layer> Create(const LayerSetup&) const override { return nullptr; }
  bool IsCompatible(const LayerConfig&) const override { return priority_ >= 0; }
  int32_t GetPriority() const override { return priority_; }

 private:
  int32_t priority_;
};

TEST(LayerFactories, TheLowestPriorityWinsAndOnlyATieWithTheBestFails) {
  LayerFactories factories;
  for (const int32_t priority : {10, -1, 5, 10}) {
    factories.push_back(std::make_unique<FakeFactory>(priority));
  }
  EXPECT_EQ(ChooseLayerFactory(factories, {}), factories[2].get());

  const test::LogCapture log;
  factories.push_back(std::make_unique<FakeFactory>(5));
  EXPECT_EQ(ChooseLayerFactory(factories, {}), nullptr);
  EXPECT_THAT(log.text(),
              HasSubstr("Found multiple factories with equal priority: 5 for layer with id: -1"));
}

}  // namespace
}  // namespace qev
