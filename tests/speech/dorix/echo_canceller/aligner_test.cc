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

}  // namespace
}  // namespace test
