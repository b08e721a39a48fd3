/*
 * Checks integer roots, logarithms, block normalization, a table-driven function and Hann windows
 * against exact values or the standard math library. The loops over the 32-bit range count in 64
 * bits, so that they can pass UINT32_MAX and end, and their steps grow with the value to keep them
 * short.
 */
#include "speech/dorix/math/fixed_math.h"

#include <gmock/gmock.h>

#include "speech/dorix/math/hann_window.h"
#include "speech/dorix/math/normalize_block.h"
#include "speech/dorix/math/wide_dynamic_function.h"

namespace dorix {
namespace {

using ::testing::ElementsAre;

TEST(FixedMath, RootsTurnOverExactlyAtTheHalves) {
  for (uint64_t root = 1; root < UINT32_MAX; root += 1 + root / 1000) {
    // Roots round to the nearest integer. The square of root - 1/2 is root * root - root + 1/4, so
    // the results turn over just below this argument: 7 to 12 all give 3.
    ASSERT_EQ(Isqrt64(root * root - root + 1), root);
    ASSERT_EQ(Isqrt64(root * root), root);
    ASSERT_EQ(Isqrt64(root * root + root), root);
  }
  EXPECT_EQ(Isqrt32(0), 0U);
  // The exact root is just under 65536, yet the result stays at 65535, the largest that fits 16
  // bits. UINT64_MAX stops at UINT32_MAX in the same way.
  EXPECT_EQ(Isqrt32(UINT32_MAX), 65535U);
  EXPECT_EQ(Isqrt64(UINT32_MAX), 65535U);
  EXPECT_EQ(Isqrt64(uint64_t{1} << 32), 65536U);
  EXPECT_EQ(Isqrt64(UINT64_MAX), UINT32_MAX);
}

TEST(FixedMath, LogIsTheScaledNaturalLog) {
  EXPECT_EQ(FixedLog(1 << 16, 1024), 11357U);
  EXPECT_EQ(FixedLog(1000, 1000), 6908U);
  for (uint64_t x = 1; x <= UINT32_MAX; x += 1 + x / 300) {
    ASSERT_NEAR(FixedLog(x, 1000), 1000 * std::log(x), 3) << x;
  }
}

TEST(FixedMath, NormalizingShiftsOnlyWhatDoesNotFit) {
  int32_t narrow[] = {-(1 << 30) - 1, 5, INT32_MIN};
  EXPECT_EQ(NormalizeBlockInt32(narrow, 3, 31), 1);
  // 31 signed bits start at -(1 << 30), so INT32_MIN needs one shift, which the whole block takes.
  // The shift rounds down: 5 becomes 2.
  EXPECT_THAT(narrow, ElementsAre(-(1 << 29) - 1, 2, -(1 << 30)));
  EXPECT_EQ(NormalizeBlockInt32(narrow, 2, 31), 0);
  int64_t wide[] = {int64_t{1} << 60, -1};
  // 54 signed bits end below 1 << 53, so 1 << 60 must drop to 1 << 52.
  EXPECT_EQ(NormalizeBlockInt64(wide, 2, 54), 8);
  EXPECT_THAT(wide, ElementsAre(int64_t{1} << 52, -1));
}

TEST(FixedMath, AWideTableFollowsItsFunctionOverAllOctaves) {
  const auto curve = [](uint32_t x, const void*) -> int32_t { return 1000 * std::log1p(x); };
  int16_t table[kWideDynamicFunctionSize];
  int32_t size = kWideDynamicFunctionSize - 1;
  EXPECT_EQ(WideDynamicFunctionAlloc(curve, nullptr, table, &size, nullptr), nullptr);
  size += 1;
  ASSERT_EQ(WideDynamicFunctionAlloc(curve, nullptr, table, &size, nullptr), table);
  for (uint64_t x = 0; x <= UINT32_MAX; x += 1 + x / 50) {
    ASSERT_NEAR(WideDynamicFunctionEval(x, table), curve(x, nullptr), 8) << x;
  }
}

TEST(FixedMath, HannWindowsInBothFormats) {
  int16_t fixed[4];
  HannWindowInit(4, fixed, false);
  // Samples sit at half steps: sin² of pi / 8 is 0.1464, and times 4096 that is 600. The last
  // argument asks for the square root of the window.
  EXPECT_THAT(fixed, ElementsAre(600, 3496, 3496, 600));
  float root[4];
  HannWindowInit(4, root, true);
  EXPECT_NEAR(root[0], std::sin(M_PI / 8), 1e-6);
  EXPECT_NEAR(root[2], std::sin(5 * M_PI / 8), 1e-6);
}

}  // namespace
}  // namespace dorix
