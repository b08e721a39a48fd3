#include "speech/dorix/endpointer/endpointer.h"

#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

#include "base/cost_limits.h"
#include "speech/dorix/endpointer/endpointer_case.h"
#include "speech/dorix/endpointer/endpointer_handles.h"
#include "speech/dorix/endpointer/endpointer_model.h"
#include "speech/dorix/endpointer/test_endpointer.h"
#include "support/allocation_probe.h"
#include "support/log_capture.h"
#include "support/sample_layers.h"

namespace dorix {
namespace {

using ::testing::ElementsAre;

// The times at which speech starts, stops, starts and so on.
std::vector<int64_t> Changes(test::Endpointer& endpointer, const std::string& recording,
                             size_t block) {
  const test::Samples audio = test::ExampleRecording(recording);
  std::vector<int64_t> times;
  endpointer.Feed(audio.data(), audio.size(), block, [&](size_t, EndpointerResult result) {
    if (result.event != static_cast<int>(times.size() % 2)) {
      times.push_back(result.event_timestamp_ms);
    }
  });
  return times;
}

class SampleEndpointer : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(endpointer_.ok()); }

  test::Bytes model_ = test::ExampleFile("endpointer.model");
  test::Endpointer endpointer_{model_};
};

TEST_F(SampleEndpointer, FindsTheSameSpeechHoweverTheAudioIsCut) {
  for (const size_t block : {1, 160, 333, 1000000}) {
    SCOPED_TRACE(block);
    EXPECT_THAT(Changes(endpointer_, "conversation.wav", block),
                ElementsAre(550, 4730, 5170, 7140, 8790, 10550));
    EndpointerReset(endpointer_.state());
  }
  EXPECT_THAT(Changes(endpointer_, "enrol.wav", 160),
              ElementsAre(340, 1690, 2230, 3630, 4160, 5440));
}

TEST_F(SampleEndpointer, KeepsTimePast32BitsOfFrames) {
  for (const int64_t start : {(int64_t{1} << 31) - 300, (int64_t{1} << 32) - 300}) {
    EndpointerReset(endpointer_.state());
    EndpointerState& state = *endpointer_.state()->state;
    state.frontend_state.stacker_extend_count = start;
    state.machine.input_frame_index = start;
    state.machine.last_frame_index_output = start - 1;
    std::vector<int64_t> times = Changes(endpointer_, "conversation.wav", 160);
    for (int64_t& time : times) time -= start * 10;
    EXPECT_THAT(times, ElementsAre(550, 4730, 5170, 7140, 8790, 10550));
  }
}

TEST_F(SampleEndpointer, AllocatesOnlyWhenCreatedAndFailsCleanlyThen) {
  const test::Samples audio = test::ExampleRecording("enrol.wav");
  const test::HeapUse use = test::MeasureHeapUse([&] {
    endpointer_.Feed(audio.data(), audio.size(), 160, [](size_t, EndpointerResult) {});
    EndpointerReset(endpointer_.state());
  });
  EXPECT_EQ(use.allocations, 0);
  test::ExpectCleanAllocationFailures([&] { return test::Endpointer(model_).ok(); });
}

TEST_F(SampleEndpointer, RefusesEveryPrefixAndAnyChangeWithoutLeaking) {
  const test::HeapUse use = test::MeasureHeapUse([&] {
    for (size_t size = 0; size < model_.size(); ++size) {
      const test::Bytes prefix(model_.begin(), model_.begin() + size);
      EXPECT_EQ(test::Endpointer(prefix).data(), nullptr) << size;
    }
    // A weight, a character of the fingerprint, and its NUL.
    for (const size_t offset : {model_.size() / 2, model_.size() - 5, model_.size() - 1}) {
      test::Bytes changed = model_;
      changed[offset] ^= 1;
      EXPECT_EQ(test::Endpointer(changed).data(), nullptr) << offset;
    }
  });
  EXPECT_EQ(use.leaked_blocks, 0);
}

// Each pair differs in one thing, by a fifth or so, across the limit on a second's work.
TEST(Endpointer, RefusesAModelThatWouldRunSlowerThanRealTime) {
  const auto with = [](auto change) {
    test::EndpointerModel parts;
    change(parts);
    return parts.Root().Encode();
  };
  const struct {
    const char* name;
    test::Bytes accepted;
    test::Bytes refused;
  } cases[] = {
      {"frames of a 16-bit FFT of 2^16 points, and of 2^17",
       with([](auto& m) { m.frontend.U32(2, 4096); }),
       with([](auto& m) { m.frontend.U32(2, 4097); })},
      {"the same frame every 20 ms, and every 10",
       with([](auto& m) { m.frontend.U32(2, 8192).U32(1, 20); }),
       with([](auto& m) { m.frontend.U32(2, 8192); })},
      {"a network", with([](auto& m) { m.network_inputs = 9'000'000; }),
       with([](auto& m) { m.network_inputs = 11'000'000; })},
      {"a network on every third frame",
       with([](auto& m) { m.network_inputs = 28'000'000, m.frontend.I32(6, 3); }),
       with([](auto& m) { m.network_inputs = 33'000'000, m.frontend.I32(6, 3); })},
      {"the machine's history", with([](auto& m) { m.machine.I32(2, 800'000); }),
       with([](auto& m) { m.machine.I32(2, 1'000'000); })},
  };
  const test::LogCapture quiet;
  for (const auto& [name, accepted, refused] : cases) {
    SCOPED_TRACE(name);
    const test::Endpointer loaded(accepted);
    ASSERT_TRUE(loaded.ok());
    EXPECT_GT(EndpointerOperationsPerSecond(loaded.data()->data, 16000),
              kMaxOperationsPerSecond / 2);
    EXPECT_EQ(test::Endpointer(refused).data(), nullptr);
  }
}

// Networks that once ran slower than real time, counted at less than the limit: each is refused at
// the rate at which it ran, and loads where it runs a few times less often.
TEST(Endpointer, RefusesSmallNetworksThatTheirWorkWouldMakeTooSlow) {
  using test::NnLayerRecord;
  using test::NnModelRecord;
  using test::NnSumLayerRecord;
  const auto with = [](uint32_t step_ms, const test::RecordBuilder& network, int32_t frames = 3) {
    test::EndpointerModel parts;
    parts.frontend.U32(1, step_ms).U32(2, step_ms).I32(4, frames - 1).I32(5, 0);
    parts.network = network;
    return parts.Root().Encode();
  };
  // Every window of 255 rows of one value, each row its own pass.
  const test::RecordBuilder pooling =
      NnModelRecord({NnSumLayerRecord(24, 255),
                     test::WithPatches(NnLayerRecord(255, {}, {}).U32(5, 65535), kNnLayerMaxPooling,
                                       {1, 255, 1, 0}, 1),
                     NnSumLayerRecord(65535, 1)});
  // 8,192 taps of 4,096 outputs, over a window that fills its input.
  constexpr uint32_t kTaps = 8192;
  constexpr uint32_t kColumns = 4096;
  const test::RecordBuilder depthwise =
      NnModelRecord({NnLayerRecord(kTaps * kColumns, std::vector<int8_t>(kTaps * kColumns),
                                   std::vector<int32_t>(kColumns))
                         .U32(6, kTaps)
                         .U8(14, kNnLayerDepthwise),
                     NnSumLayerRecord(kColumns, 1)});
  constexpr int32_t kDepthwiseFrames = kTaps * kColumns / test::EndpointerModel::kChannels;
  const test::RecordBuilder softmax =
      NnModelRecord({NnSumLayerRecord(24, 8), NnSumLayerRecord(8, 669377)})
          .U32(9, kNnOutputFixedSoftmax);
  const struct {
    const char* name;
    test::Bytes refused;
    test::Bytes accepted;
  } cases[] = {
      {"max pooling", with(34, pooling), with(200, pooling)},
      {"a depthwise layer", with(100, depthwise, kDepthwiseFrames),
       with(400, depthwise, kDepthwiseFrames)},
      {"a fixed-point softmax", with(16, softmax), with(80, softmax)},
  };
  const test::LogCapture quiet;
  for (const auto& [name, refused, accepted] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(test::Endpointer(refused).data(), nullptr);
    EXPECT_TRUE(test::Endpointer(accepted).ok());
  }
}

// 6,970 filters of rank 1 and memory 8, in 8 bits: once the slowest engine network for its count,
// as each filter's product of one value paid gemmlowp's fixed cost. Its filters' own products are
// still counted at most of the limit, and limit/endpointer_engine_svdf_uint8 runs the slowest of
// its kind.
TEST(Endpointer, CountsAnEngineSvdfOfManyOneValueProductsAsItsFilters) {
  const auto with_outputs = [](int32_t outputs) {
    test::EndpointerModel parts;
    const int32_t inputs = static_cast<int32_t>(parts.network_inputs);
    const test::SampleLayers uint8{qev::ASYMMETRIC_UINT8};
    parts.network = test::NnEmbeddedRecord(uint8.Svdf(inputs, outputs, 1, 8).Network().Encode());
    return parts.Root().Encode();
  };
  const test::Endpointer finding(with_outputs(6970));
  ASSERT_TRUE(finding.ok());
  EXPECT_GT(EndpointerOperationsPerSecond(finding.data()->data, 16000),
            kMaxOperationsPerSecond * 3 / 4);
  const test::LogCapture quiet;
  EXPECT_EQ(test::Endpointer(with_outputs(9000)).data(), nullptr);
}

// A product of a large layer counts what its multiply-adds cost as its weights are stored, so that
// networks of the sizes that run on devices load at 10 ms steps, and at 5 ms steps too.
TEST(Endpointer, LoadsNetworksOfOrdinarySizesWellWithinTheLimit) {
  for (const test::NamedNetwork& named : test::OrdinaryNetworks()) {
    SCOPED_TRACE(named.name);
    test::EndpointerModel parts;
    test::RecordBuilder filterbank;
    filterbank.I32(2, named.inputs).F32(3, 4000).F32(4, 100).I32(5, 64);
    parts.frontend.I32(4, 0).I32(5, 0).Record(7, filterbank);
    parts.network = test::NnEmbeddedRecord(named.network.Encode());
    const test::Bytes model = parts.Root().Encode();
    const test::Endpointer endpointer(model);
    ASSERT_TRUE(endpointer.ok());
    EXPECT_LE(EndpointerOperationsPerSecond(endpointer.data()->data, 16000),
              kMaxOperationsPerSecond / 2);
  }
}

// Chains of 8-bit LSTM layers of one cell, once counted at nearly the whole limit and run at up to
// 0.6 s a second, for each layer's fixed cost: its quantised inputs, kernels and gates. Projected,
// and with coupled gates, signed weights and no projection. So that they would run within the
// promise, each layer now counts at least 5/3 of what it did: 3/5 of each chain is refused, and
// half of it loads.
TEST(Endpointer, RefusesLongChainsOfTinyEngineLayers) {
  const auto with_chain = [](const test::SampleLayer& layer, int32_t length) {
    test::EndpointerModel parts;
    test::RecordBuilder filterbank;
    filterbank.I32(2, 1).F32(3, 4000).F32(4, 100).I32(5, 64);
    parts.frontend.I32(4, 0).I32(5, 0).Record(7, filterbank);
    parts.network = test::NnEmbeddedRecord(test::Chain(layer, length).Encode());
    return parts.Root().Encode();
  };
  const test::LogCapture quiet;
  for (const auto& [layer, length] :
       {std::pair{test::SampleLayers{qev::ASYMMETRIC_UINT8}.Lstm(1, 1, 1), 1669},
        {test::SampleLayers{qev::SYMMETRIC_INT8}.CoupledLstm(1, 1), 2405}}) {
    EXPECT_EQ(test::Endpointer(with_chain(layer, length * 3 / 5)).data(), nullptr);
    EXPECT_TRUE(test::Endpointer(with_chain(layer, length / 2)).ok());
  }
}

// A few hundred bytes that would take 150 MB, and an FFT of 2^23 points every 10 ms: some forty
// times real time.
TEST(Endpointer, RefusesASmallFileWithAHugeFrame) {
  test::EndpointerModel parts;
  parts.frontend.U32(2, 268435);
  const test::Bytes model = parts.Root().Encode();
  EXPECT_LT(model.size(), 400);
  const test::HeapUse use =
      test::MeasureHeapUse([&] { EXPECT_EQ(test::Endpointer(model).data(), nullptr); });
  EXPECT_EQ(use.leaked_blocks, 0);
  EXPECT_LT(use.bytes, 20000);
}

// Its history and its input buffer each take two bytes for an element, and either fits alone. A
// window of many frames that moves on by nearly as many keeps the work small.
test::Bytes ModelWithLargeState(int32_t history, uint32_t num_inputs) {
  test::EndpointerModel parts;
  parts.frontend.I32(4, 1000).I32(6, 1000);
  parts.machine.I32(2, history);
  parts.network_inputs = num_inputs;
  return parts.Root().Encode();
}

TEST(Endpointer, AModelLoadsExactlyWhenItsStateFitsAndWithoutTakingTheMemory) {
  constexpr uint32_t kInputs = 1 << 26;
  int32_t history = 0;
  for (int32_t bit = 1 << 26; bit > 0; bit /= 2) {
    const test::Bytes model = ModelWithLargeState(history + bit, kInputs);
    const test::HeapUse use = test::MeasureHeapUse([&] {
      EndpointerDataHandle* const data = EndpointerDataCreate(model.data(), model.size(), 16000);
      if (data != nullptr) history += bit;
      EndpointerDataFree(data);
    });
    EXPECT_LT(use.bytes, 20000);
  }
  const test::Bytes model = ModelWithLargeState(history, kInputs);
  const test::Endpointer largest(model);
  ASSERT_TRUE(largest.ok());
  EXPECT_GT(largest.state()->arena.used, kMaxObjectBytes - 1000);
}

TEST(Endpointer, CountsTheSamplesOfAStepPast32Bits) {
  const test::Bytes model = test::LongStepEndpointerModel(2000, 100'001).Encode();
  const test::Endpointer endpointer(model);
  ASSERT_TRUE(endpointer.ok());
  EXPECT_EQ(EndpointerIdealBufferSamples(endpointer.data()), 3'200'032'000U);
}

// At 2,231,153 Hz a step of 1,925 ms wraps to 2 samples, and the ideal buffer makes 1.1 million
// calls a second; with 4 samples, 560,000, which took up to 0.30 s for a second of audio through
// Java against 0.09 s in C++, while counted at 0.75 of the limit without its calls. It is refused
// now, and steps of 8 samples load, whose count grows by each call's crossing.
TEST(Endpointer, CountsEachCallThatTheIdealBufferMakes) {
  test::EndpointerModel parts;
  parts.frontend.U32(1, 1925).U32(2, 1925);
  parts.frontend.Record(7, test::RecordBuilder().I32(2, 1).F32(3, 4000).F32(4, 100).I32(5, 64));
  parts.network_inputs = 3;
  const test::Bytes model = parts.Root().Encode();
  const test::LogCapture quiet;
  EXPECT_FALSE(test::Endpointer(model, 2'231'154).ok());
  const test::Endpointer more(model, 2'231'156);
  const test::Endpointer fewer(model, 2'231'158);
  ASSERT_TRUE(more.ok());
  ASSERT_TRUE(fewer.ok());
  ASSERT_EQ(EndpointerIdealBufferSamples(more.data()), 8U);
  ASSERT_EQ(EndpointerIdealBufferSamples(fewer.data()), 12U);
  const int64_t more_calls = 2'231'156 / 8 - 2'231'158 / 12;
  EXPECT_GT(EndpointerOperationsPerSecond(more.data()->data, 2'231'156) -
                EndpointerOperationsPerSecond(fewer.data()->data, 2'231'158),
            kOperationsPerCall * more_calls);
}

TEST(Endpointer, AnIdWhoseLengthComesAgainAsZeroIsNone) {
  const test::RecordBuilder no_length = test::RecordBuilder().U16(kModelIdLengthFieldId, 0);
  const test::Bytes model =
      test::EndpointerModel().Root().ModelId(std::string(40, 'x')).Then(no_length).Encode();
  const test::Endpointer endpointer(model);
  ASSERT_TRUE(endpointer.ok());
  EXPECT_EQ(EndpointerModelId(endpointer.data()).data(), nullptr);
}

// With one frame of margin pending, the next frame's label covers two.
TEST(EndpointerMachine, KeepsLabellingSpeechAfterASinglePendingFrame) {
  EndpointerMachineConfig config;
  config.endpoint_margin = config.offset_confirm_dur + 1;
  MemoryArena arena;
  EndpointerMachineState machine;
  ASSERT_NE(EndpointerMachineStateAlloc(&machine, &config, &arena), nullptr);
  for (int frame = 0; frame < 300; ++frame) EndpointerMachineUpdate(frame / 100 != 1, &machine);
  EXPECT_EQ(machine.remaining_speech_frames_to_output, 0);
  EXPECT_EQ(machine.event, kEndpointerEventSpeech);
  EXPECT_EQ(machine.last_frame_index_output, 299);
}

TEST(EndpointerMachine, NeedsAHistory) {
  const auto usable = [](int32_t window) {
    const EndpointerMachineConfig config{20, INT32_MIN, window, 0, 9, 8, INT32_MIN, 12};
    return EndpointerMachineConfigIsUsable(&config);
  };
  EXPECT_FALSE(usable(INT32_MIN));
  EXPECT_FALSE(usable(1));
  EXPECT_TRUE(usable(2));
}

TEST(Vectors, endpointer) {
  test::ReplayVectors("endpointer", {"model", "audio", "rate", "transcript", "refused"},
                      test::RunEndpointerCase);
}

}  // namespace
}  // namespace dorix
