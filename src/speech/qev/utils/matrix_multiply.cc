#include "speech/qev/utils/matrix_multiply.h"

#include <algorithm>
#include <vector>

#include "simd/simd.h"
#include "speech/qev/utils/matrix_kernels.h"

namespace qev {
namespace {

using simd::Floatx4;
using simd::Load;

// Stored rows or columns of A that are read side by side: enough to hide the latency of an
// addition, and few enough for sixteen registers.
constexpr int kStreams = 8;

// The running sums of this many columns are kept on the stack.
constexpr int32_t kColumnsPerPass = 512;

// Stores a finished sum, or four, at `out`.
template <typename Value>
void Deliver(Value sum, bool accumulate, float* out) {
  simd::Store(out, accumulate ? Load<Value>(out) + sum : sum);
}

// Adds x[r] times row r of `a` to `sums`, for each of kRows rows in order.
template <int kRows>
void AddScaledRows(const float* x, const float* a, ptrdiff_t stride, ptrdiff_t vectors,
                   Floatx4* sums) {
  Floatx4 scales[kRows];
  for (int r = 0; r < kRows; ++r) scales[r] = simd::Splat(x[r]);
  for (ptrdiff_t v = 0; v < vectors; ++v) {
    Floatx4 sum = sums[v];
    for (int r = 0; r < kRows; ++r) sum += scales[r] * Load<Floatx4>(a + r * stride + 4 * v);
    sums[v] = sum;
  }
}

// A sum may not be split, so the lanes are neighbouring outputs. `a.cols` is a multiple of 4.
void VectorTimesRows(const float* x, const ConstMatrixView& a, bool accumulate, float* out) {
  const int32_t vectors = a.cols / 4;
  Floatx4 sums[kColumnsPerPass / 4];
  std::fill_n(sums, vectors, Floatx4{});
  int32_t k = 0;
  for (; k <= a.rows - kStreams; k += kStreams) {
    AddScaledRows<kStreams>(x + k, a.RowData(k), a.stride, vectors, sums);
  }
  for (; k < a.rows; ++k) AddScaledRows<1>(x + k, a.RowData(k), a.stride, vectors, sums);
  for (int32_t v = 0; v < vectors; ++v) Deliver(sums[v], accumulate, out + 4 * v);
}

void MultiplyByRows(const ConstMatrixView& a, const ConstMatrixView& b, const MatrixView& c,
                    bool accumulate) {
  const int32_t whole = a.cols & ~3;
  for (int32_t r = 0; r < b.rows; ++r) {
    const float* const x = b.RowData(r);
    float* const out = c.RowData(r);
    for (Span pass; pass.end() < whole;) {
      pass = {pass.end(), std::min(kColumnsPerPass, whole - pass.end())};
      VectorTimesRows(x, a.Columns(pass), accumulate, out + pass.begin);
    }
    for (int32_t column = whole; column < a.cols; ++column) {
      float sum = 0;
      for (int32_t k = 0; k < a.rows; ++k) sum += x[k] * a.RowData(k)[column];
      Deliver(sum, accumulate, out + column);
    }
  }
}

// The dot products of `x` with kColumns stored columns, which start `stride` apart at `a`.
template <int kColumns>
void VectorTimesColumns(const float* x, int32_t length, const float* a, ptrdiff_t stride,
                        bool accumulate, float* out) {
  const ptrdiff_t whole = length & ~3;
  Floatx4 partial[kColumns] = {};
  for (ptrdiff_t k = 0; k < whole; k += 4) {
    const auto values = Load<Floatx4>(x + k);
    for (int i = 0; i < kColumns; ++i) partial[i] += values * Load<Floatx4>(a + i * stride + k);
  }
  if constexpr (kColumns == 1) {
    float sum = simd::SumLanes(partial[0], partial[0], partial[0], partial[0])[0];
    for (ptrdiff_t k = whole; k < length; ++k) sum += x[k] * a[k];
    Deliver(sum, accumulate, out);
  } else {
    for (int i = 0; i < kColumns; i += 4) {
      Floatx4 sums = simd::SumLanes(partial[i], partial[i + 1], partial[i + 2], partial[i + 3]);
      for (ptrdiff_t k = whole; k < length; ++k) {
        const float* const term = a + i * stride + k;
        sums += x[k] * Floatx4{term[0], term[stride], term[2 * stride], term[3 * stride]};
      }
      Deliver(sums, accumulate, out + i);
    }
  }
}

// Computes groups of kColumns columns from `first` on, and returns the first one that is left.
template <int kColumns>
int32_t MultiplyByColumns(const ConstMatrixView& a, const ConstMatrixView& b, const MatrixView& c,
                          bool accumulate, int32_t first) {
  for (; first <= a.cols - kColumns; first += kColumns) {
    for (int32_t r = 0; r < b.rows; ++r) {
      VectorTimesColumns<kColumns>(b.RowData(r), b.cols, a.data + first * a.stride, a.stride,
                                   accumulate, c.RowData(r) + first);
    }
  }
  return first;
}

void Multiply(bool a_column_major, const ConstMatrixView& a, const ConstMatrixView& b,
              const MatrixView& c, bool accumulate) {
  if (a_column_major) {
    const int32_t done = MultiplyByColumns<kStreams>(a, b, c, accumulate, 0);
    MultiplyByColumns<1>(a, b, c, accumulate, done);
  } else {
    MultiplyByRows(a, b, c, accumulate);
  }
}

}  // namespace

void MatrixMultiply(bool a_column_major, const ConstMatrixView& a, const ConstMatrixView& b,
                    const MatrixView& c, ValueRange* range) {
  Multiply(a_column_major, a, b, c, /*accumulate=*/false);
  if (range != nullptr) *range = MatrixRange(c);
}

void MatrixMultiplyAccumulate(bool a_column_major, const ConstMatrixView& a,
                              const ConstMatrixView& b, const MatrixView& c, ValueRange* range) {
  if (range != nullptr) {
    std::vector<float> product(static_cast<size_t>(c.rows) * c.cols);
    MatrixMultiply(a_column_major, a, b, DenseView(product.data(), c.rows, c.cols), range);
  }
  Multiply(a_column_major, a, b, c, /*accumulate=*/true);
}

}  // namespace qev
