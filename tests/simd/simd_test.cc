/*
 * Checks the vector operations at the values where signedness, wrapping and saturation show. Each
 * test computes on whole vectors and has Lanes copy the result into a std::vector, which the
 * matchers can compare element by element.
 */
#include "simd/simd.h"

#include <gmock/gmock.h>

#include <type_traits>
#include <vector>

namespace simd {
namespace {

using ::testing::ElementsAre;

// Takes the lane type from indexing the vector and the lane count from the sizes, so one helper
// serves vectors of any width.
template <typename Vector>
auto Lanes(Vector vector) {
  std::vector<std::decay_t<decltype(vector[0])>> lanes(sizeof(vector) / sizeof(vector[0]));
  Store(lanes.data(), vector);
  return lanes;
}

TEST(Simd, WideningKeepsTheSignOfItsSource) {
  const int8_t signed_bytes[] = {-128, -1, 0, 1, 2, 3, 4, 127};
  const uint8_t unsigned_bytes[] = {128, 255, 0, 1, 2, 3, 4, 127};
  EXPECT_THAT(Lanes(LoadWidened(signed_bytes)), ElementsAre(-128, -1, 0, 1, 2, 3, 4, 127));
  EXPECT_THAT(Lanes(LoadWidened(unsigned_bytes)), ElementsAre(128, 255, 0, 1, 2, 3, 4, 127));
}

TEST(Simd, SumsWrapAndNarrowingSaturates) {
  const Int16x8 values{-32768, -32768, 1, 2, -3, 4, 32767, 0};
  // The first pair is 2^30 + 2^30 = 2^31, one more than an int32_t holds, and wraps to INT32_MIN.
  EXPECT_THAT(Lanes(MultiplyAddPairs(values, values)),
              ElementsAre(INT32_MIN, 5, 25, 32767 * 32767));

  const Int32x4 large{INT32_MAX, 1, -40000, 40000};
  const Int32x4 small{1, -2, 3, 4};
  // INT32_MAX + 1 wraps, and -40000 and 40000 cancel out. In the narrowing below, the same two
  // lanes clamp to -32768 and 32767.
  EXPECT_EQ(SumLanes(large), INT32_MIN);
  EXPECT_THAT(Lanes(SumLanes(small, large, small + 1, -small)), ElementsAre(6, INT32_MIN, 10, -6));
  EXPECT_THAT(Lanes(SaturatingNarrow(large, small)),
              ElementsAre(32767, 1, -32768, 32767, 1, -2, 3, 4));
}

}  // namespace
}  // namespace simd
