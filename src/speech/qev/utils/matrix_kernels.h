// Element-wise float kernels and reductions. They check nothing: the first operand gives the shape,
// and every other view must be at least as large. `out` may be the same view as an input, unless
// said otherwise.

#pragma once

#include <cstdint>

#include "speech/qev/utils/matrix_view.h"

namespace qev {

void MatrixAdd(const ConstMatrixView& a, const ConstMatrixView& b, const MatrixView& out);
void MatrixMultiplyElementwise(const ConstMatrixView& a, const ConstMatrixView& b,
                               const MatrixView& out);
void MatrixMaxElementwise(const ConstMatrixView& a, const ConstMatrixView& b,
                          const MatrixView& out);

// `b` is stored by columns, and is not `out`.
void MatrixAddColumnMajor(const ConstMatrixView& a, const ConstMatrixView& b,
                          const MatrixView& out);

// out(r, c) = weights[c] * in(r, c), for c < n.
void MatrixScaleColumns(const float* weights, int32_t n, const ConstMatrixView& in,
                        const MatrixView& out);

// The same, plus `addend`, which is not `out`. `range` receives that of the products alone.
void MatrixScaleColumnsAdd(const float* weights, int32_t n, const ConstMatrixView& in,
                           const ConstMatrixView& addend, const MatrixView& out,
                           ValueRange* range = nullptr);

// A NaN in `in` stays one.
void MatrixMinScalar(const ConstMatrixView& in, const MatrixView& out, float scalar);
void MatrixMaxScalar(const ConstMatrixView& in, const MatrixView& out, float scalar);
void MatrixSubtractScalar(const ConstMatrixView& in, const MatrixView& out, float scalar);
void MatrixOneMinus(const ConstMatrixView& in, const MatrixView& out);

// These two clip their input to [-30, 30].
void MatrixSigmoid(const ConstMatrixView& in, const MatrixView& out);
void MatrixTanh(const ConstMatrixView& in, const MatrixView& out);
void MatrixExp(const ConstMatrixView& in, const MatrixView& out);

void MatrixCopy(const ConstMatrixView& source, const MatrixView& destination);

// out = FlushTiny(in), element by element: what a float product may take as a factor.
void MatrixFlushTiny(const ConstMatrixView& in, const MatrixView& out);
void MatrixZero(const MatrixView& matrix);

// NaNs are passed over. With nothing else in the view, the result is the largest finite float for
// the minimum and its negative for the maximum.
float MatrixMin(const ConstMatrixView& matrix);
float MatrixMax(const ConstMatrixView& matrix);

inline ValueRange MatrixRange(const ConstMatrixView& matrix) {
  return {MatrixMin(matrix), MatrixMax(matrix)};
}

// Whole groups of four columns go into four partial sums, which combine as (s0 + s1) + (s2 + s3);
// the columns that are left follow one by one, row by row.
float MatrixSum(const ConstMatrixView& matrix);
float MatrixMean(const ConstMatrixView& matrix);

bool MatrixIsZero(const ConstMatrixView& matrix);

}  // namespace qev
