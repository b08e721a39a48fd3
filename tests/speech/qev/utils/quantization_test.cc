/*
 * Pins down how floats become bytes and back, mostly with numbers small enough to work out by
 * hand. A ValueRange sets the scale: tests pass one to Quantize and Dequantize, let
 * GetPercentileRange measure one, or let QuantizeBatch do both over flagged rows. Outputs are
 * filled beforehand where a test must tell an untouched value from a written one.
 */
#include "speech/qev/utils/quantization.h"

#include <gmock/gmock.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "support/allocation_probe.h"
#include "support/log_capture.h"

namespace qev {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::FieldsAre;

TEST(Quantize, RoundsAndSaturatesAlikeInVectorsAndTails) {
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. SYMMETRIC_INT8 scales by the
  // larger magnitude of the range, so {-2, 1} takes 0.5 to 0.5 * 127 / 2 = 31.75, hence 32, and it
  // saturates at -127, not -128. 0.49999997 must give 0, although adding 0.5 to it in float gives
  // 1.
  const struct {
    QuantizationType type;
    ValueRange range;
    float value;
    int byte;
  } cases[] = {
      {ASYMMETRIC_UINT8, {-1, 1}, -1, 0},
      {ASYMMETRIC_UINT8, {-1, 1}, 0, 128},
      {ASYMMETRIC_UINT8, {-1, 1}, 1, 255},
      {ASYMMETRIC_UINT8, {0, 255}, 2.5f, 3},
      {ASYMMETRIC_UINT8, {0, 255}, 0.49999997f, 0},
      {ASYMMETRIC_UINT8, {0, 255}, 1e30f, 255},
      {ASYMMETRIC_UINT8, {0, 255}, -INFINITY, 0},
      {ASYMMETRIC_UINT8, {-1, 1}, NAN, 0},
      {ASYMMETRIC_UINT8, {7, 7}, 7, 0},
      {ASYMMETRIC_UINT8, {7, 7}, 6.96f, 102},
      {ASYMMETRIC_UINT8, {0, NAN}, 1, 0},
      {SYMMETRIC_INT8, {-2, 1}, 0.5f, 32},
      {SYMMETRIC_INT8, {0, 127}, -2.5f, -3},
      {SYMMETRIC_INT8, {0, 127}, -128, -127},
      {SYMMETRIC_INT8, {0, 127}, INFINITY, 127},
      {SYMMETRIC_INT8, {0, 0}, -1e-9f, -127},
      {SYMMETRIC_INT8, {0, 0}, 0, 0},
      {NO_QUANTIZATION, {0, 255}, 1, 99},
  };
  for (const auto& [type, range, value, byte] : cases) {
    // NO_QUANTIZATION must leave this 99 in place.
    std::vector<uint8_t> bytes(9, 99);
    Quantize(std::vector<float>(9, value).data(), 9, bytes.data(), type, range);
    EXPECT_THAT(bytes, Each(static_cast<uint8_t>(byte))) << value << " of type " << type;
  }
}

TEST(Dequantize, InvertsEachTypeWithOffsetsBeyond32Bits) {
  const uint8_t bytes[] = {0x81, 0x7F};
  float values[2];
  // As int8 the bytes are -127 and 127. The larger magnitude, 2, sets the scale, so 127 comes back
  // as 2 although the range ends at 1.
  Dequantize(bytes, 2, values, SYMMETRIC_INT8, {-2, 1});
  EXPECT_THAT(values, ElementsAre(-2, 2));
  Dequantize(bytes, 2, values, ASYMMETRIC_UINT8, {-128, 127});
  EXPECT_THAT(values, ElementsAre(1, -1));
  Dequantize(bytes, 2, values, ASYMMETRIC_UINT8, {1e9f, 1e9f});
  EXPECT_THAT(values, Each(testing::FloatEq(1e9f)));
}

TEST(Percentile, KeepsTheValuesNearestToTheMean) {
  const float values[] = {1, 2, 3, 4, 100};
  ValueRange range;
  GetPercentileRange(values, 5, &range, 100);
  EXPECT_THAT(range, FieldsAre(1, 100));
  // The mean is 22 and 50% of 5 values keeps 2: 4 and 3, at distances 18 and 19. At 1% one value
  // is still kept.
  GetPercentileRange(values, 5, &range, 50);
  EXPECT_THAT(range, FieldsAre(3, 4));
  GetPercentileRange(values, 5, &range, 1);
  EXPECT_THAT(range, FieldsAre(4, 4));
}

TEST(Percentile, TheFullRangeOfAnySizeDropsNothingAndAllocatesNothing) {
  // As a float, size x 100 / 100 comes out too low for the first size and too high for the second.
  std::vector<float> values(10'800'000, 1);
  // The value farthest from the mean, so the first to go if the count came out one too low.
  values[0] = 1000;
  for (const int32_t size : {671'089, 10'737'419}) {
    ValueRange range;
    const auto measure = [&] { GetPercentileRange(values.data(), size, &range, kFullRange); };
    EXPECT_EQ(test::MeasureHeapUse(measure).allocations, 0);
    EXPECT_THAT(range, FieldsAre(1, 1000));
  }
}

TEST(QuantizeBatch, MeasuresOnlyTheFlaggedRowsAndZeroesTheOthers) {
  const float values[] = {127, 2, 900, -900, 4, 3};
  const int32_t flags[] = {1, 0, 1};
  const int32_t no_flags[] = {0, 0, 0};
  std::vector<uint8_t> bytes(6, 99);
  ValueRange range;
  QuantizeBatch(values, 6, 3, flags, bytes.data(), &range, SYMMETRIC_INT8, 100);
  EXPECT_THAT(range, FieldsAre(2, 127));
  EXPECT_THAT(bytes, ElementsAre(127, 2, 0, 0, 4, 3));
  // Of the flagged 127, 2, 4 and 3, with mean 34, 75% keeps three and drops 127.
  QuantizeBatch(values, 6, 3, flags, bytes.data(), &range, SYMMETRIC_INT8, 75);
  EXPECT_THAT(range, FieldsAre(2, 4));
  QuantizeBatch(values, 6, 3, no_flags, bytes.data(), &range, SYMMETRIC_INT8, 75);
  EXPECT_THAT(range, FieldsAre(FLT_MAX, -FLT_MAX));
}

TEST(QuantizeBatch, LogsBadArgumentsAndWritesNothing) {
  const struct {
    int32_t size;
    int32_t batch_size;
    float percentile;
    // The space before "size > 0" keeps that case from matching the message for batch_size. NaN
    // fails the "> 0" check, as a comparison with it is false.
    const char* condition;
  } cases[] = {
      {2, 0, 100, "batch_size > 0"},
      {0, 1, 100, " size > 0"},
      {3, 2, 100, "size % batch_size == 0"},
      {2, 1, NAN, "percentile_in_range > 0"},
      {2, 1, 101, "percentile_in_range <= 100"},
  };
  for (const auto& [size, batch_size, percentile, condition] : cases) {
    const test::LogCapture log;
    ValueRange range = {5, 6};
    // With null buffers, touching the data before the arguments are checked would crash.
    QuantizeBatch(nullptr, size, batch_size, nullptr, nullptr, &range, SYMMETRIC_INT8, percentile);
    EXPECT_THAT(log.text(), testing::HasSubstr(condition));
    EXPECT_THAT(range, FieldsAre(5, 6));
  }
}

}  // namespace
}  // namespace qev
