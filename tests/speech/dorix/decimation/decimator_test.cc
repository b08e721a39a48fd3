/*
 * Checks the decimator's plan for a pair of rates, its output on recorded audio, the progress that
 * a single call reports, and its use of the heap. Most tests go through test::Decimator, which
 * builds the params, data and state in that order and offers a single call, a turn that repeats
 * calls until nothing moves, or a whole stream. The tests of the params alone call
 * DecimatorParamsInit directly.
 */
#include <gtest/gtest.h>

#include "speech/dorix/decimation/test_decimator.h"
#include "support/allocation_probe.h"
#include "support/vectors.h"

namespace dorix {
namespace {

constexpr std::pair<int, int> kRatesOfEveryKernel[] = {
    {32000, 16000}, {24000, 16000}, {44100, 16000}, {48000, 16000}, {44100, 8000}};

// Compares the plan before the audio, so a wrong mode or ratio is reported as such and not just as
// differing samples.
void RunCase(const test::VectorCase& c) {
  test::Decimator decimator(c.Int("input_rate"), c.Int("output_rate"), c.Int("ideal_buffer_size"));
  ASSERT_TRUE(decimator.ok());
  EXPECT_EQ(decimator.params().mode, c.Int("mode"));
  EXPECT_EQ(decimator.params().ratio.numerator, c.Int("numerator"));
  EXPECT_EQ(decimator.params().ratio.denominator, c.Int("denominator"));
  EXPECT_EQ(decimator.params().num_halving_stages, c.Int("num_halving_stages"));
  EXPECT_EQ(DecimatorExtraSamplesNeeded(decimator.data()), c.Int("extra_samples"));

  const test::Samples input = c.Audio("input");
  test::Samples stream;
  // Repeating the recorded input gives a long stream from a short vector.
  for (int i = 0; i < c.Int("repeat"); ++i) stream.insert(stream.end(), input.begin(), input.end());
  EXPECT_EQ(decimator.Run(stream, c.Tuples("calls")), c.Audio("expected"));
}

TEST(Vectors, decimator) {
  test::ReplayVectors(
      "decimator",
      {"input", "repeat", "input_rate", "output_rate", "ideal_buffer_size", "calls", "expected",
       "mode", "numerator", "denominator", "num_halving_stages", "extra_samples"},
      RunCase);
}

// For 22050 to 16000 the exact ratio is 441/320. A precision of 2 gives 113/82 instead, which
// differs by less than 0.0001.
TEST(Decimator, PrecisionBoundsTheDenominator) {
  const struct {
    int input_rate, output_rate, precision, numerator, denominator;
  } cases[] = {{22050, 16000, 2, 113, 82},
               {16000, 11025, 2, 119, 82},
               {100000, 16001, 0, 2, 1},
               {INT32_MAX, 1, 4, 2, 1}};
  for (const auto& c : cases) {
    DecimatorParams params;
    DecimatorParamsInit(c.input_rate, c.output_rate, c.precision, &params);
    EXPECT_EQ(params.ratio.numerator, c.numerator) << c.input_rate;
    EXPECT_EQ(params.ratio.denominator, c.denominator) << c.input_rate;
  }
}

// Consumed samples may be dropped; the rest must be offered again. At 32000, 14 samples are too
// few to move anything, while 17 give 2 outputs and release 4, so the caller keeps 13. Input can
// be consumed without any output, as with 24000 and no room. At equal rates nothing moves.
TEST(Decimator, OneCallReportsWhatTheCallerMayDrop) {
  const struct {
    int input_rate;
    size_t count, room, consumed, produced;
  } cases[] = {
      {32000, 14, 9, 0, 0},      {32000, 17, 9, 4, 2},      {24000, 100, 0, 1, 0},
      {24000, 100, 10, 15, 10},  {24000, 100, 99, 100, 67}, {48000, 100, 10, 30, 10},
      {48000, 100, 99, 100, 33}, {44100, 3, 9, 3, 0},       {44100, 4, 9, 4, 1},
      {64000, 100, 5, 100, 5},   {16000, 100, 99, 0, 0},
  };
  const test::Samples input = test::Noise(100, 1000);
  int16_t output[99];
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.input_rate << ": " << c.count << " into " << c.room);
    // A new decimator for each row, so no row depends on samples from an earlier one.
    const Progress progress =
        test::Decimator(c.input_rate, 16000, 100).Call({input.data(), c.count}, {output, c.room});
    EXPECT_EQ(progress.consumed, c.consumed);
    EXPECT_EQ(progress.produced, c.produced);
  }
}

TEST(Decimator, AllocatesOnlyWhenItIsBuilt) {
  const test::Samples input = test::Noise(480, 32767);
  int16_t output[480];
  for (const auto& rates : kRatesOfEveryKernel) {
    // The decimator is built and destroyed inside the lambda, so its arena is gone when the lambda
    // returns. A failed allocation shows as ok() being false.
    test::ExpectCleanAllocationFailures(
        [&] { return test::Decimator(rates.first, rates.second, 480).ok(); });
    test::Decimator decimator(rates.first, rates.second, 480);
    const auto process = [&] { decimator.Turn({input.data(), 480}, {output, 480}); };
    // Processing gets all its memory from the build, so a whole turn must not touch the heap.
    EXPECT_EQ(test::MeasureHeapUse(process).allocations, 0);
  }
}

// The check is "less or equal", so equal rates pass. Its message must name both variables and
// their values.
TEST(Decimator, RaisingTheRateIsABrokenInvariant) {
  DecimatorParams params;
  EXPECT_DEATH(
      DecimatorParamsInit(8000, 16000, 4, &params),
      "decimator_params.cc:[0-9]+ CHECK_INT_LE\\(output_sample_rate, input_sample_rate\\)\n"
      "output_sample_rate=16000\ninput_sample_rate=8000\n");
}

}  // namespace
}  // namespace dorix
