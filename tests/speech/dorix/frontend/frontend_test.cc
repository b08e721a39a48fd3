/*
 * Runs the frontend from raw samples to stacked feature windows, and checks its output, its
 * refusals and its use of memory. The Frontend fixture allocates data from a config and then state
 * from that data, both in one arena, and sets `ok` when both succeed. Run offers samples in blocks
 * and drains the finished windows before it offers more. The tests start from FullConfig, some
 * with settings changed, and look at the features, the signal powers, the operation count, the log
 * or the heap.
 */
#include "speech/dorix/frontend/frontend.h"

#include <gmock/gmock.h>

#include <functional>
#include <vector>

#include "support/allocation_probe.h"
#include "support/files.h"
#include "support/log_capture.h"

namespace dorix {
namespace {

// Has every stage switched on.
FrontendConfig FullConfig() {
  FrontendConfig config;
  // At the fixture's 16,000 Hz a step is 160 samples and a frame 400, so neighbouring frames share
  // 240.
  config.frame_step_ms = 10;
  config.frame_size_ms = 25;
  config.window_preemp = 0.97F;
  config.stacker_left_context = 2;
  config.stacker_right_context = 1;
  config.filterbank_config = {12, 40, 7500, 125, 64, 1};
  config.spectral_subtraction_config.smoothing_bits = 10;
  config.auto_gain_control_config.enabled = 1;
  config.auto_scale_fft_input = 1;
  config.pcan_auto_gain_control_config = {PcanMode::kTable, 0.95F, 80, 21};
  return config;
}

struct Frontend {
  explicit Frontend(const FrontendConfig& config, int32_t history_frames = 0) {
    const FrontendParams params{16000};
    ok = FrontendDataAlloc(&config, &params, kConfiguredContext, kConfiguredContext, &data,
                           &arena) != nullptr &&
         FrontendStateAlloc(history_frames, &data, &state, &arena) != nullptr;
  }

  // Appends every stacked window to `out`.
  void Run(const test::Samples& audio, size_t block, std::vector<int16_t>* out) {
    // The frontend may take fewer samples than it is offered, so `taken` grows by what
    // FrontendAddSamples returns, and the rest is offered again once the finished windows are
    // drained.
    for (size_t taken = 0; taken < audio.size();) {
      const size_t offered = std::min(block, audio.size() - taken);
      taken += FrontendAddSamples(&audio[taken], offered, &data, &state);
      // The advance sits in the loop's increment, so it runs only after the body has copied the
      // window out of `stacker_cb`.
      for (; FrontendProcessFrames(&data, &state); FrontendAdvanceStacker(&data, &state)) {
        for (int i = 0; i < data.stacker_out_frame_size; ++i) out->push_back(state.stacker_cb[i]);
      }
    }
  }

  // Declared first, so it is destroyed after the data and state that were allocated with it.
  MemoryArena arena;
  FrontendData data;
  FrontendState state;
  bool ok;
};

TEST(Frontend, GivesTheSameFeaturesAfterAResetInAnyBlocksWithoutAllocating) {
  const test::Samples audio = test::ExampleRecording("enrol.wav");
  Frontend frontend(FullConfig());
  ASSERT_TRUE(frontend.ok);
  std::vector<int16_t> expected;
  frontend.Run(audio, 160, &expected);
  // Without this, runs that gave no features, or only zeros, would compare equal and prove
  // nothing.
  ASSERT_THAT(expected, testing::Contains(testing::Gt(0)));

  // The copy gives `features` its full capacity up front, and clear() keeps it, so push_back
  // allocates nothing inside the measured runs.
  std::vector<int16_t> features = expected;
  for (const size_t block : {1, 77, 100000}) {
    features.clear();
    const test::HeapUse use = test::MeasureHeapUse([&] {
      FrontendStateReset(&frontend.state);
      frontend.Run(audio, block, &features);
    });
    EXPECT_EQ(use.allocations, 0);
    EXPECT_TRUE(features == expected) << block;
  }
}

TEST(Frontend, ReportsThePowerOfTheLoudestAudio) {
  FrontendConfig config = FullConfig();
  config.auto_gain_control_config.enabled = 0;
  Frontend frontend(config);
  std::vector<int16_t> features;
  frontend.Run(test::Samples(2000, INT16_MIN), 160, &features);
  // Both start at values other than the expected ones, so a call that wrote nothing would fail.
  float recent = 0;
  float background = 1;
  FrontendSignalPowers(UINT32_MAX, &frontend.data, &frontend.state, &recent, &background);
  EXPECT_EQ(recent, 0.5F);
  EXPECT_EQ(background, 0);
}

// A frame's step of 160 samples makes one step of the default ramp and one piece of the default
// look-ahead, and one of each for each sample when they are a sample long.
TEST(Frontend, CountsEachStepOfTheGainRampAndEachPieceOfTheLookAhead) {
  FrontendConfig config = FullConfig();
  AutoGainControlConfig& gain = config.auto_gain_control_config;
  // Builds a fresh frontend from `config` as it stands at each call. `gain` refers into that
  // config, so each change below carries over to the later counts.
  const auto operations = [&] {
    Frontend frontend(config);
    EXPECT_TRUE(frontend.ok);
    return FrontendFrameOperations(&frontend.data);
  };
  gain.enabled = 0;
  const int64_t without = operations();
  gain.enabled = 1;
  const int64_t defaults = operations();
  gain.ramp_step_ms = 536871;  // 8,589,936,000 samples, which wrap past 32 bits to 1,408.
  // 1,408 divided by 1,000 ms leaves 1 in whole numbers, so the ramp steps on each sample.
  const int64_t one_sample_ramp = operations();
  // 0.0625 ms at 16 samples a millisecond is one sample.
  gain.buffer_ms = 0.0625F;
  const int64_t one_sample_each = operations();

  EXPECT_EQ(defaults - without, 160 * kOperationsPerGainControlSample + kOperationsPerRampStep +
                                    kOperationsPerLookaheadPiece);
  // 160 ramp steps a frame in place of one make 159 more.
  EXPECT_EQ(one_sample_ramp - defaults, 159 * kOperationsPerRampStep);
  EXPECT_EQ(one_sample_each - one_sample_ramp, 159 * kOperationsPerLookaheadPiece);
}

TEST(Frontend, RefusesWhatItCannotRunAndSaysWhy) {
  using Config = FrontendConfig;
  const std::pair<const char*, std::function<void(Config&)>> cases[] = {
      {"CHECK_INT_GT(data->frame_step, 0)\ndata->frame_step=0\n0=0\n",
       [](Config& c) { c.frame_step_ms = 0; }},
      {"frame_size=0", [](Config& c) { c.frame_size_ms = 0; }},
      {"left_context=-1", [](Config& c) { c.stacker_left_context = -1; }},
      {"right_context=-1", [](Config& c) { c.stacker_right_context = -1; }},
      {"window_values", [](Config& c) { c.stacker_left_context = INT32_MAX; }},
      {"kMaxChannels", [](Config& c) { c.filterbank_config.channels = INT32_MAX; }},
      {"not a range", [](Config& c) { c.filterbank_config.lower_band_limit = 7500; }},
      {"above spectrum size",
       [](Config& c) {
         // A proper range in itself, but above 8,000 Hz, half the sample rate.
         c.filterbank_config = {12, 4, 9001, 9000};
       }},
      {"CHECK_INT_GE(a1, kint16min)",
       [](Config& c) {
         // These values put the coefficient a1 below what an int16 holds.
         c.pcan_auto_gain_control_config = {PcanMode{3}, 30, 0, 21};
       }},
  };
  for (const auto& [message, change] : cases) {
    // A fresh copy for each case, so that changes do not add up.
    Config config = FullConfig();
    change(config);
    const test::LogCapture log;
    EXPECT_FALSE(Frontend(config).ok) << message;
    EXPECT_THAT(log.text(), testing::HasSubstr(message));
  }
}

TEST(Frontend, RefusesAHugeHistoryBeforeTakingTheMemory) {
  // The bound covers both attempts together and leaves room for what is allocated before the
  // history is refused. Ten million frames would pass it even at one byte each.
  const test::HeapUse use = test::MeasureHeapUse([] {
    EXPECT_FALSE(Frontend(FullConfig(), 10000000).ok);
    EXPECT_FALSE(Frontend(FullConfig(), INT32_MAX).ok);
  });
  EXPECT_LT(use.bytes, 100000);
}

TEST(Frontend, FailsCleanlyAtEachAllocation) {
  test::ExpectCleanAllocationFailures([] { return Frontend(FullConfig()).ok; });
}

}  // namespace
}  // namespace dorix
