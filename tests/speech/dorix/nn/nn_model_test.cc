#include "speech/dorix/nn/nn_model.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "base/cost_limits.h"
#include "speech/dorix/nn/small_network_case.h"
#include "speech/dorix/nn/test_network.h"
#include "support/allocation_probe.h"
#include "support/small_networks.h"

namespace dorix {
namespace {

using test::NnLayerRecord;
using test::NnModelRecord;
using test::NnRowsApartRecord;
using test::NnSumLayerRecord;
using test::NnTinyLayerRecord;
using test::RecordBuilder;
using test::SmallNetwork;
using test::WithPatches;

TEST(Vectors, small_network) {
  test::ReplayVectors("small_network",
                      {"model", "stacker_step", "window_frames", "transcript", "refused"},
                      test::RunSmallNetworkCase);
}

// A layer without arrays, of any size.
RecordBuilder Idle(uint32_t num_inputs, uint32_t num_outputs) {
  return NnLayerRecord(num_inputs, {}, {}).U32(5, num_outputs).U8(14, 9);
}

TEST(NnModel, RefusesTheFirstSizeThatWouldGoOutOfBoundsOrCostTooMuch) {
  const RecordBuilder square = NnSumLayerRecord(8, 8);
  const auto tight = [](size_t weights, size_t biases) {
    return NnLayerRecord(8, std::vector<int8_t>(weights), std::vector<int32_t>(biases));
  };
  const auto hidden = [&](const RecordBuilder& layer) {
    return NnModelRecord({square, layer, square});
  };
  const auto last = [&](const RecordBuilder& layer) { return NnModelRecord({square, layer}); };
  const auto local = [&](uint32_t inputs) {
    return hidden(
        WithPatches(NnSumLayerRecord(inputs, 2).U32(6, 8), kNnLayerLocallyConnected, {1, 8}, 1));
  };
  const auto pooling = [&](uint32_t inputs) {
    return hidden(WithPatches(Idle(inputs, 6), kNnLayerMaxPooling, {1, 2, 1, 2}, 3));
  };
  const auto columns = [&](uint8_t width_stride) {
    return NnModelRecord(
        {WithPatches(square, kNnLayerConvolution, {1, 3, 1, width_stride}, 4), square});
  };
  const auto shared_row = [&](uint32_t outputs) {
    const RecordBuilder layer = NnLayerRecord(1 << 14, std::vector<int8_t>(1 << 14), {});
    return NnModelRecord(
        {RecordBuilder(layer).U32(5, outputs).U32(6, 0), Idle(outputs, 8), square});
  };
  const struct {
    const char* name;
    RecordBuilder accepted;
    RecordBuilder refused;
  } cases[] = {
      {"spare weights count", last(tight(9, 2)), last(tight(8, 2))},
      {"spare biases count", last(tight(64, 1).U32(5, 8)), last(tight(72, 1).U32(5, 9))},
      {"narrow biases", last(tight(64, 2).U8(8, 1).Array<int8_t>(2, {0}, 16, 8)),
       last(tight(64, 3).U8(8, 1).Array<int8_t>(2, {0}, 16, 8))},
      {"only the last layer needs biases", hidden(tight(64, 0).U32(5, 8)),
       last(tight(64, 0).U32(5, 8))},
      {"a later count does not shorten or lengthen an array",
       last(tight(16, 2).Then(RecordBuilder().U32(254, 1).U32(253, 99))),
       last(tight(8, 2).Then(RecordBuilder().U32(254, 16)))},
      {"hidden patches lie 16 apart", local(17), local(16)},
      {"pooling", pooling(12), pooling(11)},
      {"overlapping patches", columns(1), columns(2)},
      {"hop over a partial stack", last(NnSumLayerRecord(12, 1).U16(16, 1).U32(17, 1)),
       last(NnSumLayerRecord(12, 1).U16(16, 2).U32(17, 1))},
      {"operations", shared_row(16000), shared_row(16384)},
  };
  for (const auto& [name, accepted, refused] : cases) {
    EXPECT_NE(SmallNetwork(accepted.Encode()).model(), nullptr) << name;
    EXPECT_EQ(SmallNetwork(refused.Encode()).model(), nullptr) << name;
  }
}

// The cost of one run on a window of one frame of one channel.
int64_t RunOperations(const RecordBuilder& record, uint32_t stacker_step = 1) {
  const SmallNetwork network(record.Encode(), stacker_step);
  if (network.model() == nullptr) return -1;
  const InputWindow window = {nullptr, 0, 0, 1, 0, 1};
  return NnModelStepOperations(network.model(), &window, 1);
}

// Each pair differs only in how often one loop of a run goes round, and the second goes round more.
TEST(NnModel, CountsEachLoopOfARunAsOftenAsItGoesRound) {
  const RecordBuilder square = NnSumLayerRecord(8, 8);
  const auto pooling = [&](uint8_t rows) {
    const RecordBuilder layer = WithPatches(Idle(24, 6), kNnLayerMaxPooling, {1, rows, 1, 2}, 3);
    return NnModelRecord({NnSumLayerRecord(8, 24), layer, NnSumLayerRecord(6, 1)});
  };
  const auto convolution = [&](uint32_t patches) {
    const RecordBuilder layer = NnLayerRecord(8 * patches, std::vector<int8_t>(16), {0});
    return NnModelRecord({WithPatches(RecordBuilder(layer).U32(5, patches).U32(6, 4),
                                      kNnLayerConvolution, {1, 4, 1, 4}, 1),
                          NnSumLayerRecord(patches, 1)});
  };
  const auto depthwise = [&](uint32_t taps, uint32_t outputs) {
    const RecordBuilder layer = NnLayerRecord(taps * outputs, std::vector<int8_t>(taps * outputs),
                                              std::vector<int32_t>(outputs));
    return NnModelRecord({square, RecordBuilder(layer).U32(6, taps).U8(14, kNnLayerDepthwise),
                          NnSumLayerRecord(outputs, 1)});
  };
  const auto streaming = WithPatches(
      NnLayerRecord(32, std::vector<int8_t>(24), std::vector<int32_t>(2)).U32(5, 8).U32(6, 4),
      kNnLayerStreamingConvolution, {1, 4, 1, 4}, 2);
  const auto chain = [&](NnLayerKind kind, size_t length) {
    std::vector<RecordBuilder> layers(length, NnTinyLayerRecord(kind));
    layers.insert(layers.begin(), NnSumLayerRecord(8, 1));
    layers.push_back(NnSumLayerRecord(1, 1));
    return NnModelRecord(layers);
  };
  const auto outputs = [&](uint32_t count, NnOutputActivation activation) {
    return NnModelRecord({square, NnSumLayerRecord(8, count)}).U32(9, activation);
  };
  const struct {
    const char* name;
    int64_t fewer;
    int64_t more;
  } cases[] = {
      {"rows of a pooling window", RunOperations(pooling(2)), RunOperations(pooling(4))},
      {"patches of a convolution", RunOperations(convolution(4)), RunOperations(convolution(8))},
      {"taps of a depthwise layer", RunOperations(depthwise(2, 16)),
       RunOperations(depthwise(4, 16))},
      {"columns of a depthwise layer that no group takes", RunOperations(depthwise(4, 17)),
       RunOperations(depthwise(4, 23))},
      {"new patches of a streaming convolution",
       RunOperations(NnModelRecord({streaming, NnSumLayerRecord(8, 1)}), 1),
       RunOperations(NnModelRecord({streaming, NnSumLayerRecord(8, 1)}), 2)},
      {"tiny dense layers", RunOperations(chain(kNnLayerFullyConnected, 4)),
       RunOperations(chain(kNnLayerFullyConnected, 8))},
      {"tiny local layers", RunOperations(chain(kNnLayerLocallyConnected, 4)),
       RunOperations(chain(kNnLayerLocallyConnected, 8))},
      {"tiny pooling layers", RunOperations(chain(kNnLayerMaxPooling, 4)),
       RunOperations(chain(kNnLayerMaxPooling, 8))},
      {"tiny depthwise layers", RunOperations(chain(kNnLayerDepthwise, 4)),
       RunOperations(chain(kNnLayerDepthwise, 8))},
  };
  for (const auto& [name, fewer, more] : cases) {
    EXPECT_GT(fewer, 0) << name;
    EXPECT_GT(more, fewer) << name;
  }
  // The outputs that an activation takes cost more than those that are only copied.
  for (const NnOutputActivation activation :
       {kNnOutputFloatSoftmax, kNnOutputFixedSoftmax, kNnOutputFixedSigmoid}) {
    EXPECT_GT(RunOperations(outputs(64, activation)) - RunOperations(outputs(8, activation)),
              RunOperations(outputs(64, kNnOutputCopy)) - RunOperations(outputs(8, kNnOutputCopy)))
        << activation;
  }
}

// A run of `count` rows of four weights, `row_bytes` apart, summed by a last layer.
int64_t RowsApartOperations(uint32_t count, uint32_t row_bytes) {
  return RunOperations(
      NnModelRecord({NnRowsApartRecord(4, count, row_bytes), NnSumLayerRecord(count, 1)}));
}

// Files that differ only in how far apart their rows lie. Once a run reads more than stays in
// cache, each line that it reads costs; rows further apart than the prefetcher follows are each a
// miss too, and rows a page or more apart each a walk of the page tables.
TEST(NnModel, RowsCostMoreTheFurtherApartTheyLieOnceTheyPassTheCache) {
  // 2,100 rows 512 bytes apart take just over 1 MB, and 8 kB apart 17 MB.
  constexpr uint32_t kRows = 2100;
  const uint32_t spacings[] = {4, 64, 512, 4096, 4160, 8192};
  for (size_t i = 1; i < std::size(spacings); ++i) {
    EXPECT_GE(RowsApartOperations(kRows, spacings[i]), RowsApartOperations(kRows, spacings[i - 1]))
        << spacings[i];
  }
  ASSERT_GT(RowsApartOperations(kRows, 4), 0);
  EXPECT_GT(RowsApartOperations(kRows, 512), RowsApartOperations(kRows, 64));
  EXPECT_GT(RowsApartOperations(kRows, 4096), RowsApartOperations(kRows, 512));
  // Rows just off a page are each a walk of the page tables too, and span only a little more of
  // them; rows 32 KiB apart each need a line of the page tables of their own.
  EXPECT_LT(RowsApartOperations(kRows, 4160) - RowsApartOperations(kRows, 4096),
            RowsApartOperations(kRows, 4096) / 50);
  EXPECT_GT(RowsApartOperations(kRows / 4, 32768), RowsApartOperations(kRows / 4, 8192));
  // 200 rows a page apart take 800 kB, which stays in cache.
  EXPECT_EQ(RowsApartOperations(200, 4096), RowsApartOperations(200, 4));
}

// Hotword models whose first layer has rows of four weights far apart, summed by a layer that never
// fires, ran past half a second at the limit; one of them beside a 4,096-point FFT every 1 ms. Each
// is hundreds of MB, but a run's count grows by the same for each row past the cache, so the count
// of each follows from two smaller files of its shape, and its network alone is past the limit.
TEST(NnModel, RefusesRowsFarApartAtTheSizesThatRanPastHalfASecond) {
  const struct {
    uint32_t rows;
    uint32_t row_bytes;
    int64_t step_ms;
  } findings[] = {
      {47000, 4096, 1}, {47000, 8192, 1}, {47000, 16384, 1}, {610000, 512, 13}, {33000, 4096, 1},
  };
  for (const auto& [rows, row_bytes, step_ms] : findings) {
    SCOPED_TRACE(row_bytes);
    const uint32_t fewer = (4u << 20) / row_bytes;
    const int64_t base = RowsApartOperations(fewer, row_bytes);
    const int64_t per_row = (RowsApartOperations(2 * fewer, row_bytes) - base) / fewer;
    const int64_t run = base + (rows - fewer) * per_row;
    EXPECT_GT(OperationsOver(1000, step_ms, run), kMaxOperationsPerSecond);
  }
}

TEST(NnModel, LayersWiderThanOneBlockOfOutputs) {
  constexpr int kWidth = 1104;
  std::vector<int8_t> ramp(kWidth);
  std::vector<int8_t> rows(4 * kWidth);
  std::vector<int8_t> identity(kWidth * kWidth);
  for (int i = 0; i < kWidth; ++i) {
    rows[4 * i] = ramp[i] = static_cast<int8_t>(i % 200 - 100);
    identity[i * kWidth + i] = 1;
  }
  const std::vector<int32_t> biases(ramp.begin(), ramp.end());
  // Three taps whose sum is the ramp, so that a sum that takes a tap of another column differs.
  std::vector<int8_t> taps = ramp;
  taps.insert(taps.end(), ramp.begin(), ramp.end());
  for (const int8_t tap : ramp) taps.push_back(static_cast<int8_t>(-tap));
  const RecordBuilder dense = NnLayerRecord(4, rows, biases).U32(3, 2);
  const RecordBuilder first_layers[] = {
      dense,
      WithPatches(dense, kNnLayerStreamingConvolution, {1, 4, 1, 4}, kWidth),
      NnLayerRecord(kWidth, ramp, biases).U32(3, 2).U32(6, 1).U8(14, kNnLayerDepthwise),
      NnLayerRecord(3 * kWidth, taps, biases).U32(3, 2).U32(6, 3).U8(14, kNnLayerDepthwise),
  };
  for (const RecordBuilder& first : first_layers) {
    SCOPED_TRACE(&first - first_layers);
    SmallNetwork network(
        NnModelRecord({first, NnLayerRecord(kWidth, identity, std::vector<int32_t>(kWidth))})
            .Encode());
    ASSERT_NE(network.model(), nullptr);
    ASSERT_NE(network.state(), nullptr);
    EXPECT_EQ(network.Forward(test::Samples(3 * kWidth, 1)),
              test::Samples(ramp.begin(), ramp.end()));
  }
}

// More outputs than 16 bits count: each run must age every filter's patches, not the first few.
TEST(NnModel, AStreamingConvolutionAgesAllItsPatches) {
  constexpr uint32_t kFilters = 32769;
  constexpr uint32_t kOutputs = 2 * kFilters;
  // Every filter copies the first value of its patch.
  std::vector<int8_t> rows(4 * kFilters + 8);
  for (uint32_t f = 0; f < kFilters; ++f) rows[4 * f] = 1;
  const RecordBuilder first = WithPatches(
      NnLayerRecord(16, rows, std::vector<int32_t>(kFilters)).U32(5, kOutputs).U32(6, 4),
      kNnLayerStreamingConvolution, {1, 4, 1, 4}, kFilters);
  // The last filter's older patch and its newer one.
  const uint32_t last_filter = 2 * (kFilters - 1);
  std::vector<int8_t> pick(2 * kOutputs + 8);
  pick[last_filter] = 1;
  pick[kOutputs + last_filter + 1] = 1;
  SmallNetwork network(
      NnModelRecord({first, NnLayerRecord(kOutputs, pick, std::vector<int32_t>(2))}).Encode());
  ASSERT_NE(network.state(), nullptr);
  test::Samples input(16);
  input[8] = 11;
  network.Forward(input);
  input[8] = 22;
  EXPECT_EQ(network.Forward(input), test::Samples({11, 22}));
}

TEST(NnModel, AcceptsOnlyWindowsThatFitItsInputAndItsTime) {
  const SmallNetwork network(
      NnModelRecord({NnSumLayerRecord(30, 8), NnSumLayerRecord(8, 1)}).Encode());
  InputWindow window = {nullptr, 1, 1, 1, 0, 1000};
  EXPECT_TRUE(NnModelAcceptsWindow(network.model(), &window, 10));
  EXPECT_FALSE(NnModelAcceptsWindow(network.model(), &window, 11));
  window.count = 1000000;
  EXPECT_FALSE(NnModelAcceptsWindow(network.model(), &window, 10));
}

// A row of 128 patches of 512 values wraps to a block of none, so all 255 rows land on the first.
TEST(NnModel, AWindowCostsWhatItReadsEvenWhereItsPatchesOverwriteEachOther) {
  const RecordBuilder first = NnLayerRecord(512, std::vector<int8_t>(512), {0}).U32(5, 128);
  const SmallNetwork network(
      NnModelRecord(
          {WithPatches(first, kNnLayerConvolution, {64, 8, 64, 8}, 1), NnSumLayerRecord(128, 1)})
          .Encode());
  ASSERT_NE(network.model(), nullptr);
  FrontendConfig frontend;
  frontend.filterbank_config.channels = 1024;
  const auto accepts = [&](uint32_t count) {
    const InputWindowConfig config = {{255 * 64 - 1, 0, 1, 0, count}};
    MemoryArena arena;
    const InputWindow* const window =
        InputWindowAlloc(&config, &frontend, network.model()->layers[0].patch, nullptr, &arena);
    return NnModelAcceptsWindow(network.model(), window, 1024);
  };
  EXPECT_TRUE(accepts(1));
  EXPECT_FALSE(accepts(1000));
}

TEST(NnModel, AllocatesOnlyWhileItIsBuiltAndSurvivesAFailure) {
  const test::Bytes file =
      NnModelRecord({NnSumLayerRecord(4, 4), NnSumLayerRecord(8, 4), NnSumLayerRecord(4, 1)})
          .Encode();
  test::ExpectCleanAllocationFailures([&] { return SmallNetwork(file).state() != nullptr; });

  const SmallNetwork network(file);
  const int16_t input[4] = {};
  const auto run = [&] {
    EXPECT_EQ(NnForward(input, network.model(), network.state()), nullptr);
    EXPECT_NE(NnForward(input, network.model(), network.state()), nullptr);
    NnStateReset(network.state());
  };
  EXPECT_EQ(test::MeasureHeapUse(run).allocations, 0);
}

}  // namespace
}  // namespace dorix
