/*
 * Checks the matrix kernels against plain scalar loops that add and round in the same order, so
 * results are compared for equality and not within a tolerance. Matrix supplies noise in a buffer
 * with gaps between its rows; comparing the whole buffer after a kernel has run also shows a write
 * outside the view. Expected values are worked out before an in-place kernel overwrites its input.
 * The product tests go through ExpectPlainProduct, which takes its expected sums from PlainDot.
 */
#include "speech/qev/utils/matrix_kernels.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "speech/qev/flush_tiny.h"
#include "speech/qev/utils/matrix_multiply.h"
#include "support/sample_layers.h"

namespace qev {
namespace {

// Noise, with gaps between the rows that no kernel may touch.
struct Matrix {
  // Row r starts at 1 + r * (cols + 3): 3 rows of 5 columns take 25 floats and start at 1, 9 and
  // 17. rows and cols must stay declared before values, as its size is computed from them.
  Matrix(int32_t row_count, int32_t col_count, uint32_t seed)
      : rows(row_count), cols(col_count), values(test::FloatNoise(1 + rows * (cols + 3), seed)) {}

  // Starting one float into the buffer keeps the first row off the buffer's own alignment.
  MatrixView view() { return {values.data() + 1, rows, cols, cols + 3}; }
  float& at(int32_t r, int32_t c) { return view().RowData(r)[c]; }

  int32_t rows;
  int32_t cols;
  std::vector<float> values;
};

using In = const ConstMatrixView&;
using Out = const MatrixView&;

float Clipped(float a) { return std::clamp(a, -30.0f, 30.0f); }

TEST(MatrixKernels, ElementwiseKernelsEqualPlainLoopsInPlace) {
  const struct {
    const char* name;
    void (*kernel)(In a, In b, Out out);
    float (*plain)(float a, float b);
  } cases[] = {
      {"add", MatrixAdd, [](float a, float b) { return a + b; }},
      {"multiply", MatrixMultiplyElementwise, [](float a, float b) { return a * b; }},
      {"max", MatrixMaxElementwise, [](float a, float b) { return std::max(a, b); }},
      {"copy", [](In, In b, Out out) { MatrixCopy(b, out); }, [](float, float b) { return b; }},
      {"zero", [](In, In, Out out) { MatrixZero(out); }, [](float, float) { return 0.0f; }},
      {"one minus", [](In a, In, Out out) { MatrixOneMinus(a, out); },
       [](float a, float) { return 1 - a; }},
      {"min scalar", [](In a, In, Out out) { MatrixMinScalar(a, out, 3); },
       [](float a, float) { return std::min(a, 3.0f); }},
      {"max scalar", [](In a, In, Out out) { MatrixMaxScalar(a, out, 3); },
       [](float a, float) { return std::max(a, 3.0f); }},
      {"subtract", [](In a, In, Out out) { MatrixSubtractScalar(a, out, 3); },
       [](float a, float) { return a - 3; }},
      {"exp", [](In a, In, Out out) { MatrixExp(a, out); },
       [](float a, float) { return std::exp(a); }},
      {"sigmoid", [](In a, In, Out out) { MatrixSigmoid(a, out); },
       [](float a, float) { return 1 / (std::exp(-Clipped(a)) + 1); }},
      {"tanh", [](In a, In, Out out) { MatrixTanh(a, out); },
       [](float a, float) {
         // Unclipped, an input of 60 would need exp(120), past the largest float, and inf / inf is
         // NaN; clipped to 30, exp(60) is about 1e26 and fits.
         return (std::exp(2 * Clipped(a)) - 1) / (std::exp(2 * Clipped(a)) + 1);
       }},
  };
  for (const auto& [name, kernel, plain] : cases) {
    for (int32_t cols = 0; cols <= 9; ++cols) {
      Matrix a(3, cols, 1);
      Matrix b(3, cols, 2);
      for (float& value : a.values) value *= 60;
      // Copied after the scaling, so the gaps match too and the comparison of whole buffers finds
      // a stray write.
      Matrix expected = a;
      for (int32_t i = 0; i < 3 * cols; ++i) {
        expected.at(i % 3, i / 3) = plain(a.at(i % 3, i / 3), b.at(i % 3, i / 3));
      }
      // The output is a's own memory, so a kernel must read an element before it writes over it.
      kernel(a.view(), b.view(), a.view());
      EXPECT_EQ(a.values, expected.values) << name << " of " << cols << " columns";
    }
  }
}

TEST(MatrixKernels, ScalesColumnsAndAddsATransposedOperand) {
  const float weights[] = {1, 2, 3, 4, -5};
  const float in[] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2};
  float out[10];
  ValueRange range;
  // The range is that of the products alone, before the second operand is added: the row of twos
  // gives 2 * -5 = -10 to 2 * 4 = 8, though the sums reach 10.
  MatrixScaleColumnsAdd(weights, 5, DenseView(in, 2, 5), DenseView(in, 2, 5), DenseView(out, 2, 5),
                        &range);
  EXPECT_THAT(out, testing::ElementsAre(2, 3, 4, 5, -4, 4, 6, 8, 10, -8));
  EXPECT_THAT(range, testing::FieldsAre(-10, 8));

  const float by_columns[] = {0, 5, 1, 6, 2, 7, 3, 8, 4, 9};
  // Stored by columns with stride 2, element (r, c) is by_columns[2 * c + r], so the rows added
  // are 0 to 4 and 5 to 9.
  MatrixAddColumnMajor(DenseView(in, 2, 5), {by_columns, 2, 5, 2}, DenseView(out, 2, 5));
  EXPECT_THAT(out, testing::ElementsAre(1, 2, 3, 4, 5, 7, 8, 9, 10, 11));
}

TEST(MatrixKernels, ReductionsEqualPlainLoops) {
  for (int32_t cols = 0; cols <= 13; ++cols) {
    Matrix matrix(3, cols, cols + 1);
    std::vector<float> rest;
    float partial[4] = {};
    // Without columns the loop is skipped, so i % cols is not computed, and MatrixRange must
    // return this inverted range.
    ValueRange range = {FLT_MAX, -FLT_MAX};
    for (int32_t i = 0; i < 3 * cols; ++i) {
      const int32_t c = i % cols;
      const float value = matrix.at(i / cols, c);
      range = {std::min(range.min, value), std::max(range.max, value)};
      // Full groups of four columns feed four running sums shared by the rows; leftover columns
      // wait in rest. With 6 columns, 0 to 3 go to partial, 4 and 5 to rest. Float addition
      // depends on its order, so another grouping could miss the exact match.
      c < cols / 4 * 4 ? void(partial[c % 4] += value) : rest.push_back(value);
    }
    float sum = (partial[0] + partial[1]) + (partial[2] + partial[3]);
    for (const float value : rest) sum += value;
    EXPECT_EQ(MatrixSum(matrix.view()), sum) << cols;
    EXPECT_THAT(MatrixRange(matrix.view()), testing::FieldsAre(range.min, range.max)) << cols;
  }
}

TEST(MatrixKernels, TreatNanAndNegativeZeroAlikeInVectorsAndTails) {
  // Five values put a NaN both among the first four and in the one left over.
  float values[] = {NAN, -2, 3, NAN, NAN};
  EXPECT_THAT(MatrixRange(RowView(values, 5)), testing::FieldsAre(-2, 3));
  MatrixMaxScalar(RowView(values, 5), RowView(values, 5), 0);
  EXPECT_THAT(values,
              testing::ElementsAre(testing::IsNan(), 0, 3, testing::IsNan(), testing::IsNan()));

  const float zeros[] = {0, -0.0f, NAN};
  EXPECT_TRUE(MatrixIsZero(RowView(zeros, 2)));
  EXPECT_FALSE(MatrixIsZero(DenseView(zeros, 3, 1)));
}

// Bit patterns match NaN with NaN and tell -0 from 0, neither of which == on floats does.
std::vector<uint32_t> Bits(const std::vector<float>& values) {
  std::vector<uint32_t> bits(values.size());
  std::memcpy(bits.data(), values.data(), values.size() * sizeof(float));
  return bits;
}

TEST(MatrixKernels, FlushTinyKeepsWhatAProductMayTakeInVectorsAndTails) {
  // 2^-51 is the smallest magnitude kept; the next float below it heads the flushed list. Infinity
  // and NaN pass through, and -0 becomes +0.
  const std::vector<float> kept = {0x1p-51F, -0x1p-51F, 1, -3e38F, INFINITY, NAN};
  const std::vector<float> flushed = {0x1.fffffep-52F, -0x1.fffffep-52F, FLT_MIN,
                                      -1e-40F,         FLT_TRUE_MIN,     -0.0F};
  std::vector<float> both = kept;
  both.insert(both.end(), flushed.begin(), flushed.end());
  std::vector<float> expected = kept;
  expected.resize(both.size(), 0.0F);
  std::vector<float> values = both;
  for (float& value : values) value = FlushTiny(value);
  EXPECT_EQ(Bits(values), Bits(expected));

  for (int32_t cols = 0; cols <= 13; ++cols) {
    Matrix matrix(3, cols, 5);
    for (int32_t i = 0; i < 3 * cols; ++i) matrix.at(i / cols, i % cols) = both[i % both.size()];
    Matrix plain = matrix;
    for (int32_t i = 0; i < 3 * cols; ++i) {
      plain.at(i / cols, i % cols) = FlushTiny(plain.at(i / cols, i % cols));
    }
    MatrixFlushTiny(matrix.view(), matrix.view());
    EXPECT_EQ(Bits(matrix.values), Bits(plain.values)) << cols << " columns";
  }
}

// By columns, the weights of one output lie side by side and are added in four interleaved sums,
// then the rest in turn: length 7 groups terms 0 to 3 and adds 4 to 6 singly. By rows, the terms
// are added straight through.
float PlainDot(bool column_major, Matrix& a, int32_t column, const float* x, int32_t length) {
  const int32_t grouped = column_major ? length / 4 * 4 : 0;
  const auto term = [&](int32_t k) {
    return x[k] * (column_major ? a.at(column, k) : a.at(k, column));
  };
  float partial[4] = {};
  for (int32_t k = 0; k < grouped; ++k) partial[k % 4] += term(k);
  float sum = (partial[0] + partial[1]) + (partial[2] + partial[3]);
  for (int32_t k = grouped; k < length; ++k) sum += term(k);
  return sum;
}

void ExpectPlainProduct(bool column_major, int32_t k, int32_t n) {
  SCOPED_TRACE(testing::Message() << k << " x " << n
                                  << (column_major ? " by columns" : " by rows"));
  Matrix a(column_major ? n : k, column_major ? k : n, 1);
  // The view states the logical shape, k x n, in both layouts; by columns the stored rows are its
  // columns, hence the swapped sizes above.
  const ConstMatrixView a_view{a.view().data, k, n, a.view().stride};
  Matrix b(2, k, 2);
  Matrix overwritten(2, n, 3);
  // The copies start from the same noise, so an overwrite that kept old output, or an accumulation
  // that dropped it, would show.
  Matrix accumulated = overwritten;
  Matrix product = overwritten;
  Matrix total = overwritten;
  for (int32_t i = 0; i < 2 * n; ++i) {
    product.at(i % 2, i / 2) = PlainDot(column_major, a, i / 2, b.view().RowData(i % 2), k);
    // The dot product is finished before the old output is added; starting the sum from the old
    // value could round differently.
    total.at(i % 2, i / 2) += product.at(i % 2, i / 2);
  }
  ValueRange range;
  MatrixMultiply(column_major, a_view, b.view(), overwritten.view());
  MatrixMultiplyAccumulate(column_major, a_view, b.view(), accumulated.view(), &range);
  EXPECT_EQ(overwritten.values, product.values);
  EXPECT_EQ(accumulated.values, total.values);
  EXPECT_THAT(range, testing::FieldsAre(MatrixMin(product.view()), MatrixMax(product.view())));
}

TEST(MatrixMultiply, KeepsTheOrderOfItsSumsAtEverySize) {
  // With k of 0 the product is all zeros: the overwriting call must clear its output and the
  // accumulating one leave it as it was.
  for (const int32_t k : {0, 1, 3, 4, 5, 7, 8, 9, 16, 19}) {
    for (const int32_t n : {1, 3, 4, 5, 7, 8, 9, 17, 512, 513, 1031}) {
      ExpectPlainProduct(false, k, n);
      ExpectPlainProduct(true, k, n);
    }
  }
}

}  // namespace
}  // namespace qev
