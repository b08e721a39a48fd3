/*
 * Pins down results of the arithmetic helpers, mostly for operands where plain C++ leaves the
 * outcome undefined or the target type cannot hold it.
 */
#include "base/arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Arithmetic, EdgeCasesAreThoseOfAArch64) {
  EXPECT_EQ(WrappingAdd(INT32_MAX, 1), INT32_MIN);
  // The product is 4294836225, or 0xFFFE0001, and its low 16 bits are 1.
  EXPECT_EQ(WrappingMul(uint16_t{65535}, 65535), 1);
  // The count is taken modulo 32, so 33 shifts by 1.
  EXPECT_EQ(WrappingShiftLeft(-3, 33), -6);
  EXPECT_EQ(WrappingShiftRight(-8, 34), -2);
  EXPECT_EQ(DivideOrZero(7, 0), 0);
  EXPECT_EQ(DivideOrZero(-7, 2), -3);
  EXPECT_EQ(DivideOrZero(INT32_MIN, -1), INT32_MIN);
}

TEST(Arithmetic, ConversionsSaturate) {
  EXPECT_EQ(SaturateToInt32(2147483648.0F), INT32_MAX);
  EXPECT_EQ(SaturateToInt32(-INFINITY), INT32_MIN);
  EXPECT_EQ(SaturateToInt32(NAN), 0);
  EXPECT_EQ(SaturateToInt32(-2.9), -2);
  EXPECT_EQ(SaturateTo<uint32_t>(-5.0F), 0U);
  EXPECT_EQ(SaturateToInt16(-40000), INT16_MIN);
  EXPECT_EQ(SaturateToInt16(UINT32_MAX), INT16_MAX);
}

}  // namespace
