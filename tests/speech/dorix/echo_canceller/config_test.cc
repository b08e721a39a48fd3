#include <gmock/gmock.h>

#include "base/cost_limits.h"
#include "speech/dorix/echo_canceller/test_canceller.h"
#include "support/log_capture.h"
#include "support/record_builder.h"

namespace test {
namespace {

using ::testing::HasSubstr;

RecordBuilder Aligner(const RecordBuilder& aligner) { return RecordBuilder().Record(1, aligner); }
RecordBuilder Eraser(const RecordBuilder& eraser) { return RecordBuilder().Record(2, eraser); }

RecordBuilder Lpc(const RecordBuilder& subband, int32_t support_ms = 128) {
  return Eraser(
      RecordBuilder().I32(1, support_ms).U8(3, 1).Record(4, RecordBuilder().Record(2, subband)));
}

RecordBuilder MaxLag(int32_t max_lag) {
  return RecordBuilder().Record(1, RecordBuilder().I32(1, max_lag));
}

TEST(EchoConfig, NamesAnEnumerationThatIsCutShort) {
  const LogCapture log;
  EXPECT_FALSE(ReadEchoConfig({1, 2, 1, 3}).has_value());
  EXPECT_EQ(log.text(),
            "read failed &read_target buffer.size 4 length 1 pos 4\n"
            "Failed to read EraserConfig.eraser_type at 0x4\n"
            "Failed to read EchoCancellerConfig.eraser_config\n");
}

TEST(EchoConfig, RefusesWhatOverflowsOrCostsTooMuchBeforeTakingTheMemory) {
  const struct {
    RecordBuilder config;
    int32_t sample_rate;
    const char* message;
  } cases[] = {
      {{}, 0, " CHECK_TRUE(params->sample_rate > 0)\n"},
      {Aligner(RecordBuilder().I32(6, 0)), 16000, " CHECK_TRUE(config->signal_step_ms > 0)\n"},
      {Eraser(RecordBuilder().I32(1, 1)), 2000,
       " CHECK_INT_GE(frame_size, 2)\nframe_size=1\n2=2\n"},
      {{}, INT32_MAX, "4294967295"},
      {RecordBuilder().I32(3, INT32_MAX), 16000, "4294967295"},
      {RecordBuilder().I32(3, -1), 16000, "ms=-1"},
      {Aligner(RecordBuilder().I32(2, 268000)), 16000, "fits_in_memory"},
      {Aligner(RecordBuilder().I32(2, 60000).I32(6, 1)), 16000, "kMaxOperationsPerSecond"},
      {Eraser(RecordBuilder().I32(1, INT32_MAX)), 16000, "FitsInt32"},
      {Eraser(RecordBuilder().I32(2, 30000)), 16000, "kMaxOperationsPerSecond"},
      {Eraser(RecordBuilder().I32(1, 1).I32(2, 200000)), 16000, "kMaxOperationsPerSecond"},
      {Lpc(MaxLag(INT32_MAX)), 16000, "fits_in_memory"},
      {Lpc(MaxLag(200000), 1), 16000, "kMaxOperationsPerSecond"},
      {Lpc(RecordBuilder().U16(5, 65535), 1), 16000, "history_frames=131073"},
      {Lpc(RecordBuilder().U16(5, 65535)), 48000, "FitsInt32"},
  };
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.message);
    const dorix::EchoCancellerConfig config = ReadEchoConfig(refused.config.Encode()).value();
    const LogCapture log;
    const EchoCanceller canceller(config, refused.sample_rate);
    EXPECT_TRUE(canceller.refused());
    EXPECT_LT(canceller.bytes(), 20000);
    EXPECT_THAT(log.text(), HasSubstr(refused.message));
  }
}

TEST(EchoConfig, WhatIsCostlyButWithinTheLimitsLoads) {
  const RecordBuilder configs[] = {
      Aligner(RecordBuilder().I32(6, 20)),
      Aligner(RecordBuilder().I32(2, 10000)),
      Aligner(RecordBuilder().I32(2, 60000).I32(6, 1)).I32(4, 0),  // The aligner never runs.
      Eraser(RecordBuilder().I32(1, 20000)),
      Eraser(RecordBuilder().I32(2, 6000)),
      Eraser(RecordBuilder().I32(2, INT32_MIN)),
      Lpc(MaxLag(2000)),
  };
  for (const RecordBuilder& config : configs) {
    EXPECT_TRUE(EchoCanceller(ReadEchoConfig(config.Encode()).value(), 16000).ok())
        << "row " << &config - configs;
  }
}

// Frames of two seconds leave the memory to run out first.
TEST(EchoConfig, TheLargestThatIsNotRefusedNearlyFillsOneObject) {
  const auto with_lags = [](int32_t max_lag) {
    return ReadEchoConfig(Lpc(MaxLag(max_lag), 2000).Encode()).value();
  };
  const dorix::EchoCancellerParams params{16000};
  const LogCapture quiet;
  int32_t max_lag = 0;
  for (int32_t bit = 1 << 14; bit > 0; bit /= 2) {
    const dorix::EchoCancellerConfig config = with_lags(max_lag + bit);
    dorix::MemoryArena arena;
    if (EchoCancellerDataAlloc(&params, &config, nullptr, &arena) != nullptr) max_lag += bit;
  }
  const EchoCanceller canceller(with_lags(max_lag), params.sample_rate);
  EXPECT_TRUE(canceller.ok());
  EXPECT_GT(canceller.bytes(), kMaxObjectBytes / 100 * 99);
}

}  // namespace
}  // namespace test
