#include <gmock/gmock.h>

#include "speech/dorix/echo_canceller/test_canceller.h"
#include "support/log_capture.h"

namespace test {
namespace {

using ::testing::HasSubstr;

// The result of an aligner's first attempt.
dorix::AlignerResult FirstAttempt(const dorix::AlignerConfig& config, int32_t sample_rate,
                                  const Samples& reference, const Samples& mixed) {
  dorix::MemoryArena arena;
  const dorix::EchoCancellerParams params{sample_rate};
  const dorix::AlignerData* data = AlignerDataAlloc(&params, &config, nullptr, &arena);
  dorix::AlignerResult result;
  size_t taken = 0;
  EXPECT_TRUE(AlignerProcess(reference.data(), reference.size(), mixed.data(), mixed.size(), data,
                             AlignerStateAlloc(data, nullptr, &arena), &result, &taken, &taken));
  return result;
}

TEST(Aligner, LatchesAtTheTrueDelayOfARecording) {
  const Samples played = ExampleRecording("conversation.wav");
  for (const bool slide : {false, true}) {
    // A still reference first tries delays below 0, where a very short one shows a side peak.
    for (const int delay : {slide ? 1 : 50, 200, 4000}) {
      SCOPED_TRACE(testing::Message() << "slide " << slide << ", delay " << delay);
      dorix::EchoCancellerConfig config;
      config.aligner_config.slide_reference_signal = slide;
      EchoCanceller canceller(config, 16000);
      EchoStreams streams{played, EchoOf(played, delay)};
      while (!canceller.latched() && canceller.Process({160, 160, 160}, &streams)) continue;
      EXPECT_TRUE(canceller.latched());
      EXPECT_EQ(canceller.alignment_index(), -delay);
    }
  }
}

TEST(Aligner, ConfidenceDoesNotWrapInALongWindow) {
  // 144000 agreeing bits, which overflow 32 bits in Q15.
  const Samples played = Noise(148800, 10000);
  const dorix::AlignerResult result =
      FirstAttempt({3100, 3100, 3000, 3000, 0.5f, 100, 1}, 48000, played, EchoOf(played, 77));
  EXPECT_TRUE(result.latched);
  EXPECT_EQ(result.estimated_lag, 77);
  // Rounding in so long a 16-bit transform costs a tenth of a perfect match.
  EXPECT_NEAR(result.confidence, 30000, 2768);
}

TEST(Aligner, SaysWhyItCannotAttempt) {
  const Samples signal = Noise(400, 10000);
  const LogCapture log;
  EXPECT_FALSE(FirstAttempt({100, 400, 200, 200, 0.14f, 10, 1}, 1000, signal, signal).latched);
  EXPECT_EQ(log.text(),
            "Not enough reference (have 100, need 100) or mixed (have 100, need 200) samples "
            "available.\n");
  EXPECT_FALSE(FirstAttempt({201, 201, 200, 200, 0.14f, 10, 0}, 1000, signal, signal).latched);
  EXPECT_THAT(log.text(), HasSubstr("There is not enough extra reference signal"));
}

TEST(Aligner, SmallerTransformsTakeOnlyTheirConfigurations) {
  struct Built {
    const dorix::AlignerData* data;
    const dorix::AlignerState* state;
    size_t state_bytes;
  };
  dorix::MemoryArena arena;
  const auto build = [&](int32_t min_ms) {
    const dorix::EchoCancellerParams params{16000};
    const dorix::AlignerConfig config{min_ms, 1200, min_ms, 1200};
    Built built{AlignerDataAlloc(&params, &config, nullptr, &arena), nullptr, arena.used};
    built.state = AlignerStateAlloc(built.data, nullptr, &arena);
    built.state_bytes = arena.used - built.state_bytes;
    return built;
  };
  // At 16 kHz, windows that grow from 400 to 1200 ms pass through three sizes of transform.
  const Built growing = build(400);
  const Built still = build(1200);
  ASSERT_TRUE(growing.state != nullptr && still.state != nullptr);
  ASSERT_EQ(growing.data->num_ffts, 3);
  ASSERT_EQ(still.data->num_ffts, 1);

  size_t configurations = 0;  // Of the two smaller sizes.
  for (int i = 1; i < 3; ++i) {
    const dorix::AlignerTransforms& transforms = growing.state->transforms[i];
    configurations += sizeof(int16_t) * (transforms.reference_fft_state.config_size +
                                         transforms.mixed_fft_state.config_size +
                                         transforms.inverse_fft_state.config_size);
  }
  // One set of arrays serves them all, where a set for each size would add 0.59 MB.
  EXPECT_LT(growing.state_bytes - still.state_bytes, configurations + 1024);
}

}  // namespace
}  // namespace test
