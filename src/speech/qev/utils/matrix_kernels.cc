/*
 * Computes elementwise operations, activations and reductions on float matrix views. The
 * elementwise kernels go through Combine, which pairs a matrix with a second matrix or a constant,
 * four floats at a time; the exponential ones go through Transform, value by value; and the
 * minimum, maximum and sum go through Reduce. The views carry their own strides, so operands may
 * be spaced differently. Sizes are not checked here: the input's rows and columns set the loops,
 * and the other views must cover them.
 */
#include "speech/qev/utils/matrix_kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "simd/simd.h"
#include "speech/qev/flush_tiny.h"

namespace qev {
namespace {

using simd::Floatx4;

// Keeps the exponentials finite.
constexpr float kActivationLimit = 30;

// For floats and for vectors of them. Spelled out, as the machines' own instructions disagree
// about NaN: here `a` wins whenever the comparison fails.
constexpr auto kAdd = [](auto a, auto b) { return a + b; };
constexpr auto kMultiply = [](auto a, auto b) { return a * b; };
// A NaN in `a` stays, while one in `b` is passed over. The order of the operands therefore matters
// to the callers.
constexpr auto kMin = [](auto a, auto b) { return b < a ? b : a; };
constexpr auto kMax = [](auto a, auto b) { return a < b ? b : a; };

// A second operand whose elements are all the same.
struct Constant {
  float value;
};

// These overloads let Combine read a matrix and a Constant in the same way; the constant ignores
// the position.
Floatx4 VectorAt(const ConstMatrixView& view, int32_t r, int32_t c) {
  return simd::Load<Floatx4>(view.RowData(r) + c);
}
Floatx4 VectorAt(Constant constant, int32_t, int32_t) { return simd::Splat(constant.value); }
float ScalarAt(const ConstMatrixView& view, int32_t r, int32_t c) { return view.RowData(r)[c]; }
float ScalarAt(Constant constant, int32_t, int32_t) { return constant.value; }

// The views are taken by value, so that the compiler knows that no store changes them.
template <typename Operand, typename Operation>
void Combine(ConstMatrixView a, Operand b, MatrixView out, Operation operation) {
  // Rounds down to a multiple of four: of 10 columns, 8 go through vectors and 2 one by one, so
  // nothing past a row's last column is read or written. Each result is stored after its own
  // operands are read, so `out` may be exactly the same view as an operand.
  const int32_t whole = a.cols & ~3;
  for (int32_t r = 0; r < a.rows; ++r) {
    float* const row = out.RowData(r);
    for (int32_t c = 0; c < whole; c += 4) {
      simd::Store(row + c, operation(VectorAt(a, r, c), VectorAt(b, r, c)));
    }
    for (int32_t c = whole; c < a.cols; ++c) {
      row[c] = operation(ScalarAt(a, r, c), ScalarAt(b, r, c));
    }
  }
}

template <typename Function>
void Transform(const ConstMatrixView& in, const MatrixView& out, Function function) {
  for (int32_t r = 0; r < in.rows; ++r) {
    std::transform(in.RowData(r), in.RowData(r) + in.cols, out.RowData(r), function);
  }
}

// Folds the whole vectors of all rows into four lanes, joins the lanes, and then adds the leftover
// columns. `initial` enters once per lane, so it must be neutral: starting a sum at 1 would add 4.
// Sums may round differently from a plain left-to-right loop.
template <typename Operation>
float Reduce(const ConstMatrixView& matrix, float initial, Operation operation) {
  const int32_t whole = matrix.cols & ~3;
  Floatx4 lanes = simd::Splat(initial);
  for (int32_t r = 0; r < matrix.rows; ++r) {
    for (int32_t c = 0; c < whole; c += 4) lanes = operation(lanes, VectorAt(matrix, r, c));
  }
  float result = operation(operation(lanes[0], lanes[1]), operation(lanes[2], lanes[3]));
  for (int32_t r = 0; r < matrix.rows; ++r) {
    for (int32_t c = whole; c < matrix.cols; ++c) result = operation(result, matrix.RowData(r)[c]);
  }
  return result;
}

// FlushTiny, also on four lanes at once.
constexpr auto kFlushTiny = [](auto value, auto /*unused*/) {
  if constexpr (std::is_same_v<decltype(value), float>) {
    return FlushTiny(value);
  } else {
    // The comparison sets all the bits of a tiny lane. Clearing those turns the lane into +0,
    // whatever its sign was, and leaves the other lanes unchanged.
    const auto bits = simd::BitCast<simd::Uint32x4>(value);
    const auto tiny = simd::BitCast<simd::Uint32x4>((bits & kMagnitudeBits) < kSmallestFactorBits);
    return simd::BitCast<Floatx4>(bits & ~tiny);
  }
};

// A NaN passes through, because it is the first operand of both comparisons.
float Clip(float value) { return kMax(kMin(value, kActivationLimit), -kActivationLimit); }

}  // namespace

void MatrixAdd(const ConstMatrixView& a, const ConstMatrixView& b, const MatrixView& out) {
  Combine(a, b, out, kAdd);
}

void MatrixMultiplyElementwise(const ConstMatrixView& a, const ConstMatrixView& b,
                               const MatrixView& out) {
  Combine(a, b, out, kMultiply);
}

void MatrixMaxElementwise(const ConstMatrixView& a, const ConstMatrixView& b,
                          const MatrixView& out) {
  Combine(a, b, out, kMax);
}

void MatrixAddColumnMajor(const ConstMatrixView& a, const ConstMatrixView& b,
                          const MatrixView& out) {
  for (int32_t r = 0; r < a.rows; ++r) {
    for (int32_t c = 0; c < a.cols; ++c) {
      // `b` is stored by columns: with a stride of 4, its row 1, column 2 is element 2 * 4 + 1 =
      // 9.
      out.RowData(r)[c] = a.RowData(r)[c] + b.data[c * b.stride + r];
    }
  }
}

void MatrixScaleColumns(const float* weights, int32_t n, const ConstMatrixView& in,
                        const MatrixView& out) {
  // A stride of 0 makes each row of this view the same `n` weights.
  const ConstMatrixView weights_in_every_row{weights, in.rows, n, 0};
  MatrixMultiplyElementwise(weights_in_every_row, in, out);
}

// Scales into `out` and then adds there. `in` may be `out` itself, but `addend` must not share its
// memory, as the scaling would overwrite it first. The range is that of the scaled values before
// the addition.
void MatrixScaleColumnsAdd(const float* weights, int32_t n, const ConstMatrixView& in,
                           const ConstMatrixView& addend, const MatrixView& out,
                           ValueRange* range) {
  const MatrixView scaled{out.data, in.rows, n, out.stride};
  MatrixScaleColumns(weights, n, in, scaled);
  if (range != nullptr) *range = MatrixRange(scaled);
  MatrixAdd(scaled, addend, scaled);
}

void MatrixMinScalar(const ConstMatrixView& in, const MatrixView& out, float scalar) {
  Combine(in, Constant{scalar}, out, kMin);
}

void MatrixMaxScalar(const ConstMatrixView& in, const MatrixView& out, float scalar) {
  Combine(in, Constant{scalar}, out, kMax);
}

void MatrixSubtractScalar(const ConstMatrixView& in, const MatrixView& out, float scalar) {
  Combine(in, Constant{scalar}, out, [](auto value, auto constant) { return value - constant; });
}

void MatrixOneMinus(const ConstMatrixView& in, const MatrixView& out) {
  Combine(in, Constant{1}, out, [](auto value, auto one) { return one - value; });
}

void MatrixSigmoid(const ConstMatrixView& in, const MatrixView& out) {
  Transform(in, out, [](float value) { return 1 / (std::exp(-Clip(value)) + 1); });
}

void MatrixTanh(const ConstMatrixView& in, const MatrixView& out) {
  Transform(in, out, [](float value) {
    // Clipping bounds this at e^60, which a float holds. An unclipped 45 would give e^90, which
    // overflows, and infinity over infinity is NaN.
    const float exponential = std::exp(2 * Clip(value));
    return (exponential - 1) / (exponential + 1);
  });
}

// Not clipped, so inputs above about 88.7 give infinity.
void MatrixExp(const ConstMatrixView& in, const MatrixView& out) {
  Transform(in, out, [](float value) { return std::exp(value); });
}

void MatrixCopy(const ConstMatrixView& source, const MatrixView& destination) {
  for (int32_t r = 0; r < source.rows; ++r) {
    std::copy_n(source.RowData(r), source.cols, destination.RowData(r));
  }
}

void MatrixFlushTiny(const ConstMatrixView& in, const MatrixView& out) {
  // kFlushTiny ignores the constant, which is there because Combine needs a second operand.
  Combine(in, Constant{0}, out, kFlushTiny);
}

void MatrixZero(const MatrixView& matrix) {
  // Goes row by row, so that any gap between the rows keeps its contents.
  for (int32_t r = 0; r < matrix.rows; ++r) std::fill_n(matrix.RowData(r), matrix.cols, 0.0f);
}

// Skips NaNs, since kMin keeps its first operand, the running result. An empty matrix gives the
// largest float.
float MatrixMin(const ConstMatrixView& matrix) {
  return Reduce(matrix, std::numeric_limits<float>::max(), kMin);
}

float MatrixMax(const ConstMatrixView& matrix) {
  return Reduce(matrix, std::numeric_limits<float>::lowest(), kMax);
}

float MatrixSum(const ConstMatrixView& matrix) { return Reduce(matrix, 0, kAdd); }

float MatrixMean(const ConstMatrixView& matrix) {
  // The element count is widened first, as it may exceed 32 bits. An empty matrix gives 0 / 0,
  // which is NaN.
  return MatrixSum(matrix) / static_cast<float>(int64_t{matrix.rows} * matrix.cols);
}

// Negative zero counts as zero and NaN does not. An empty matrix is zero.
bool MatrixIsZero(const ConstMatrixView& matrix) {
  for (int32_t r = 0; r < matrix.rows; ++r) {
    const float* const row = matrix.RowData(r);
    if (std::any_of(row, row + matrix.cols, [](float value) { return value != 0; })) return false;
  }
  return true;
}

}  // namespace qev
