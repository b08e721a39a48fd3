/*
 * Compares QuantizedMatrixMultiply with a plain loop that sums in 64-bit integers and turns to
 * float once, at the end. Product holds a whole case: shape, ranges, bytes and storage order.
 * Computed runs the code under test, Plain works out the expected matrix, and ExpectPlain compares
 * the two for equality in the eight storage orders. The sizes and ranges sit around the points
 * where the method or the integer width matters.
 */
#include "speech/qev/utils/quantized_multiply.h"

#include <gmock/gmock.h>

#include <cmath>
#include <vector>

#include "support/files.h"

namespace qev {
namespace {

// Narrowing to a byte keeps the low 8 bits, so noise within +-30000 spreads over the byte values.
test::Bytes NoiseBytes(int32_t count, uint32_t seed) {
  const test::Samples noise = test::Noise(count, 30000, seed);
  return {noise.begin(), noise.end()};
}

struct Product {
  std::vector<float> Computed() const {
    // The -1 shows whether the call wrote its output at all.
    std::vector<float> c(m * n, -1);
    QuantizedMatrixMultiply(transpose_a, transpose_b, transpose_c, m, n, k, a.data(), b.data(),
                            a_range, b_range, c.data(), type);
    return c;
  }

  std::vector<float> Plain() const {
    const bool is_signed = type == SYMMETRIC_INT8;
    const auto width = [](ValueRange range) { return range.max - range.min; };
    const auto scale = [&](ValueRange range) {
      return is_signed ? 127 / range.max : 255 / width(range);
    };
    const auto value = [&](uint8_t byte, ValueRange range) -> int64_t {
      // The offset is rounded to an integer first: for {-2.1, 3.7} the scale is 255 / 5.8, about
      // 43.97, and the offset -92, so byte 0 counts as -92.
      return is_signed ? static_cast<int8_t>(byte) : byte + std::llround(scale(range) * range.min);
    };
    // For these shapes the sum is multiplied by the step sizes, elsewhere divided by the scales.
    // The two can differ in the last bit, which an exact comparison would notice.
    const bool multiplies =
        !is_signed && transpose_a && !transpose_b && !transpose_c && k >= 8 && k <= 2048;
    std::vector<float> c(m * n);
    for (int32_t i = 0; i < m; ++i) {
      for (int32_t j = 0; j < n; ++j) {
        int64_t sum = 0;
        for (int32_t l = 0; l < k; ++l) {
          // transpose_c flips the reading of both inputs as well as the output. With no flag set,
          // all three are stored by columns; with transpose_c alone, all three by rows.
          sum += value(a[transpose_a != transpose_c ? i * k + l : i + l * m], a_range) *
                 value(b[transpose_b != transpose_c ? l * n + j : l + j * k], b_range);
        }
        c[transpose_c ? i * n + j : i + j * m] =
            multiplies ? sum * ((width(a_range) / 255) * (width(b_range) / 255))
                       : sum / (scale(a_range) * scale(b_range));
      }
    }
    return c;
  }

  // In every storage order.
  void ExpectPlain() {
    for (int order = 0; order < 8; ++order) {
      transpose_a = (order & 1) != 0;
      transpose_b = (order & 2) != 0;
      transpose_c = (order & 4) != 0;
      ASSERT_EQ(Computed(), Plain())
          << m << " x " << n << " x " << k << ", type " << type << ", order " << order;
    }
  }

  QuantizationType type;
  int32_t m;
  int32_t n;
  int32_t k;
  ValueRange a_range = {-0.7f, 1.3f};
  ValueRange b_range = {-2.1f, 3.7f};
  // Sized from m, n and k, which must stay declared above.
  test::Bytes a = NoiseBytes(m * k, 1);
  test::Bytes b = NoiseBytes(k * n, 2);
  bool transpose_a = false;
  bool transpose_b = false;
  bool transpose_c = false;
};

TEST(QuantizedMatrixMultiply, EqualsAPlainLoopAtEverySize) {
  for (const QuantizationType type : {ASYMMETRIC_UINT8, SYMMETRIC_INT8}) {
    for (const int32_t k : {0, 1, 7, 8, 9, 15, 16, 17, 128, 131}) {
      for (const int32_t m : {1, 3, 4, 7, 8, 9, 32, 43}) {
        for (const int32_t n : {1, 2, 9}) Product{type, m, n, k}.ExpectPlain();
      }
    }
    // Either side of the largest k for which Plain multiplies.
    for (const int32_t k : {2048, 2049}) Product{type, 9, 2, k}.ExpectPlain();
  }
}

// gemmlowp cuts these into blocks for the caches, and differently on each machine.
TEST(QuantizedMatrixMultiply, EqualsAPlainLoopWhereGemmlowpWorksInBlocks) {
  const int32_t shapes[][3] = {{1, 1, 2047},   {13, 5, 801}, {401, 1, 2048},  {1, 401, 2048},
                               {25, 17, 2033}, {9001, 3, 9}, {151, 149, 2041}};
  for (const auto& [m, n, k] : shapes) {
    Product product{ASYMMETRIC_UINT8, m, n, k};
    // Only this order, together with k from 8 to 2048, meets the condition for `multiplies` in
    // Plain.
    product.transpose_a = true;
    ASSERT_EQ(product.Computed(), product.Plain()) << m << " x " << n << " x " << k;
  }
}

TEST(QuantizedMatrixMultiply, IsExactOnEitherSideOfTheLargestSumThatGemmlowpIsGiven) {
  // With these ranges each byte stands for 255 more than the low end, and 2048 x 1024 x 1024 =
  // 2^31.
  const test::Bytes full(2 * 2048, 255);
  // A low end of 768 makes byte 255 count as 1023, and 2048 * 1024 * 1023 = 2,145,386,496 still
  // fits in int32; 769 gives 2^31, one too many.
  for (const float low : {768.0f, 769.0f, -768.0f}) {
    Product{ASYMMETRIC_UINT8, 2, 2, 2048, {769, 1024}, {low, low + 255}, full, full}.ExpectPlain();
  }
}

TEST(QuantizedMatrixMultiply, SumsBeyond32Bits) {
  // Through the offsets of a narrow range far from zero...
  for (const float low : {2.0f, 300.0f, 4e6f}) {
    for (const int32_t k : {5, 64, 2048}) {
      // The scale is 255 / 0.25 = 1020, so a low end of 4e6 has an offset of 4.08e9, beyond int32
      // before anything is summed.
      Product{ASYMMETRIC_UINT8, 9, 2, k, {-3, -2}, {low, low + 0.25f}}.ExpectPlain();
    }
  }
  // ...and through the largest bytes of a long row.
  constexpr int32_t kLong = 140'001;
  for (const QuantizationType type : {ASYMMETRIC_UINT8, SYMMETRIC_INT8}) {
    // As int8, 0x80 is -128, the largest magnitude: 16384 * 140,001 is about 2.29e9, past int32.
    // With 0xFF, 65025 * 140,001 is about 9.1e9, past uint32 too.
    const uint8_t largest = type == SYMMETRIC_INT8 ? 0x80 : 0xFF;
    Product{type,
            9,
            1,
            kLong,
            {0, 1},
            {0, 1},
            test::Bytes(9 * kLong, largest),
            test::Bytes(kLong, largest)}
        .ExpectPlain();
  }
}

TEST(QuantizedMatrixMultiply, GivesZeroForNoWidthAndLeavesAnUnknownTypeAlone) {
  // With k of 0 the sum is empty, and the NaN ranges must not reach the result.
  EXPECT_THAT((Product{ASYMMETRIC_UINT8, 2, 2, 0, {NAN, NAN}}.Computed()), testing::Each(0));
  EXPECT_THAT((Product{SYMMETRIC_INT8, 2, 2, 8, {0, 0}}.Computed()), testing::Each(0));
  EXPECT_THAT((Product{NO_QUANTIZATION, 2, 2, 8}.Computed()), testing::Each(-1));
}

// gemmlowp's fixed cost for each call made products of one row or one column, such as an SVDF's
// filters, several times slower than the kernels.
TEST(QuantizedMatrixMultiply, LeavesProductsOfOneRowOrColumnToTheKernels) {
  EXPECT_EQ(GemmScratchBytes(true, 1, 1, 8, ASYMMETRIC_UINT8), 0);
  EXPECT_EQ(GemmScratchBytes(true, 1, 500, 64, ASYMMETRIC_UINT8), 0);
  EXPECT_EQ(GemmScratchBytes(true, 500, 1, 64, ASYMMETRIC_UINT8), 0);
  EXPECT_GT(GemmScratchBytes(true, 2, 2, 8, ASYMMETRIC_UINT8), 0);
}

}  // namespace
}  // namespace qev
