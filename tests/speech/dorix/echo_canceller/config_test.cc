#include <gmock/gmock.h>

#include "base/cost_limits.h"
#include "speech/dorix/echo_canceller/echo_canceller_cost.h"
#include "speech/dorix/echo_canceller/test_canceller.h"
#include "support/log_capture.h"
#include "support/record_builder.h"

namespace test {
namespace {

using ::testing::HasSubstr;

RecordBuilder Aligner(const RecordBuilder& aligner) { return RecordBuilder().Record(1, aligner); }
RecordBuilder Eraser(const RecordBuilder& eraser) { return RecordBuilder().Record(2, eraser); }

RecordBuilder Lpc(const RecordBuilder& subband, int32_t support_ms = 128, uint8_t data_type = 0) {
  return Eraser(RecordBuilder()
                    .I32(1, support_ms)
                    .U8(3, 1)
                    .Record(4, RecordBuilder().Record(2, subband))
                    .U8(5, data_type));
}

RecordBuilder MaxLag(int32_t max_lag) {
  return RecordBuilder().Record(1, RecordBuilder().I32(1, max_lag));
}

// The original eraser, smoothing over 1 ms frames from the start.
RecordBuilder Smoothing(int32_t passes, uint8_t data_type = 0) {
  return Eraser(RecordBuilder().I32(1, 1).I32(2, passes).U8(5, data_type)).I32(4, 0);
}

// The LPC eraser, with 1 ms frames from the start.
RecordBuilder Solving(int32_t max_lag, uint32_t update_rate, uint8_t data_type) {
  return Lpc(MaxLag(max_lag).U32(3, update_rate), 1, data_type).I32(4, 0);
}

// A sliding aligner of 2.4 s and 1.8 s windows that tries every 16 ms, at 8 kHz nearly the whole
// limit, and the original float eraser of 1 ms frames with 3,619 passes, once counted as the whole
// of it. Its passes' subnormal bins now count more than a second alone.
RecordBuilder CostlyAligner() {
  return Aligner(
      RecordBuilder().I32(1, 2400).I32(2, 2400).I32(3, 1800).I32(4, 1800).I32(6, 16).U32(7, 1));
}
RecordBuilder CostlyEraser(int32_t passes = 3619) {
  return RecordBuilder().I32(1, 1).I32(2, passes).U8(3, 0).U8(5, 0);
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
      // Many passes over a few bins, in float and in fixed point.
      {Smoothing(7441), 16000, "kMaxOperationsPerSecond"},
      {Smoothing(7441, 1), 16000, "kMaxOperationsPerSecond"},
      // About as many passes as fixed point may make over 4 bins, whose float parts stay subnormal.
      {Smoothing(3619), 8000, "kMaxOperationsPerSecond"},
      {Lpc(MaxLag(4073).U32(3, 1)), 16000, "kMaxOperationsPerSecond"},
      // Float lags as many as a fast update would allow, at 2 ms frames, with a subnormal
      // forgetting factor that keeps every update on the processor's slow path.
      {Lpc(RecordBuilder().Record(1, RecordBuilder().I32(1, 3341).F32(2, 1e-40F)), 2).I32(4, 200),
       16000, "kMaxOperationsPerSecond"},
      // Each phase alone fits, but the eraser works on all that the aligner took.
      {CostlyAligner().Record(2, CostlyEraser()).I32(3, 500000), 8000,
       "CHECK_INT_LE(operations, kMaxOperationsPerSecond)"},
      // Erasing 2 s more of history at once, in the read that latches, takes more than a second's
      // work, though a second of erasing takes less.
      {Eraser(RecordBuilder().I32(2, 6000)).I32(3, 2000), 16000,
       "CHECK_INT_LE(latch_operations, kMaxOperationsPerSecond)"},
      // A sliding aligner over a long history, whose first read from a fast source made every
      // attempt over it before anything came out: 18 s of work in one read.
      {Aligner(
           RecordBuilder().I32(1, 2400).I32(2, 2400).I32(3, 1800).I32(4, 1800).I32(6, 34).U32(7, 1))
           .Record(2, RecordBuilder().I32(1, 2).I32(2, 0).U8(3, 0).U8(5, 0))
           .I32(3, 268435),
       16000, "CHECK_INT_LE(latch_operations, kMaxOperationsPerSecond)"},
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
      Lpc(MaxLag(77)),
  };
  for (const RecordBuilder& config : configs) {
    EXPECT_TRUE(EchoCanceller(ReadEchoConfig(config.Encode()).value(), 16000).ok())
        << "row " << &config - configs;
  }
  // Two costly phases that each load alone, with as many passes as now fit in a second, are
  // refused together, for they work on the same samples.
  constexpr int32_t kPassesThatFit = 1500;
  EXPECT_TRUE(EchoCanceller(ReadEchoConfig(CostlyAligner().Encode()).value(), 8000).ok());
  const RecordBuilder eraser = Eraser(CostlyEraser(kPassesThatFit));
  EXPECT_TRUE(
      EchoCanceller(ReadEchoConfig(RecordBuilder(eraser).I32(4, 0).Encode()).value(), 8000).ok());
  const RecordBuilder both = CostlyAligner().Record(2, CostlyEraser(kPassesThatFit));
  EXPECT_TRUE(EchoCanceller(ReadEchoConfig(both.Encode()).value(), 8000).refused());
}

// The aligner holds its history as well as its reference window, tries at each step over it, and
// all that it held is erased in the read that latches.
TEST(EchoConfig, TheReadThatLatchesCountsAllThatTheAlignerHolds) {
  const auto latching = [](const RecordBuilder& config) {
    const EchoCanceller canceller(ReadEchoConfig(config.Encode()).value(), 16000);
    return canceller.ok() ? EchoCancellerLatchOperations(canceller.data()) : -1;
  };
  int64_t fewer = 0;
  for (const int32_t history_ms : {0, 64, 1000, 3000}) {
    const int64_t more = latching(RecordBuilder().I32(3, history_ms));
    EXPECT_GT(more, fewer) << history_ms << " ms";
    fewer = more;
  }
  EXPECT_EQ(latching(RecordBuilder().I32(3, 30000).I32(4, 0)), 0);
}

TEST(EchoConfig, CountsMoreForEachRunOfALoop) {
  const struct {
    const char* what;
    RecordBuilder fewer;
    RecordBuilder more;
    int32_t sample_rate;
  } cases[] = {
      {"smoothing passes over 4 bins", Smoothing(100), Smoothing(101), 8000},
      {"fixed smoothing passes over 4 bins", Smoothing(100, 1), Smoothing(101, 1), 8000},
      {"float solutions", Solving(2, 2, 0), Solving(2, 1, 0), 8000},
      {"fixed solutions", Solving(2, 2, 1), Solving(2, 1, 1), 8000},
  };
  for (const auto& loop : cases) {
    SCOPED_TRACE(loop.what);
    const EchoCanceller fewer(ReadEchoConfig(loop.fewer.Encode()).value(), loop.sample_rate);
    const EchoCanceller more(ReadEchoConfig(loop.more.Encode()).value(), loop.sample_rate);
    ASSERT_TRUE(fewer.ok() && more.ok());
    EXPECT_GT(EchoCancellerOperations(more.data(), loop.sample_rate),
              EchoCancellerOperations(fewer.data(), loop.sample_rate));
  }
}

// A solution in fixed point walks every lag again, so a lag costs more where each frame solves.
TEST(EchoConfig, CountsTheLagsOfEachFixedPointSolution) {
  const auto operations = [](int32_t max_lag, uint32_t update_rate) {
    const EchoCanceller canceller(ReadEchoConfig(Solving(max_lag, update_rate, 1).Encode()).value(),
                                  8000);
    return EchoCancellerOperations(canceller.data(), 8000);
  };
  EXPECT_GT(operations(3, 1) - operations(2, 1), operations(3, 1000) - operations(2, 1000));
}

// Fixed-point frames of four seconds leave the memory to run out first.
TEST(EchoConfig, TheLargestThatIsNotRefusedNearlyFillsOneObject) {
  const auto with_lags = [](int32_t max_lag) {
    return ReadEchoConfig(Lpc(MaxLag(max_lag), 4000, 1).Encode()).value();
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
