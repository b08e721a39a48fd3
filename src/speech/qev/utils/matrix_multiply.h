// The float matrix product C = B x A, with A of K x N, B of M x K and C of M x N. C must overlap
// neither operand.
//
// Float sums depend on their order, so that is fixed. With A stored by rows, a dot product is
// summed from first to last. With A stored by columns, whole groups of four go into four partial
// sums, which combine as (s0 + s1) + (s2 + s3), and the terms that are left follow one by one.

#pragma once

#include "speech/qev/utils/matrix_view.h"

namespace qev {

// `range` receives that of the product.
void MatrixMultiply(bool a_column_major, const ConstMatrixView& a, const ConstMatrixView& b,
                    const MatrixView& c, ValueRange* range = nullptr);

// Adds each finished dot product to C. `range` receives that of the product alone, and asking for
// it is the one thing here that allocates.
void MatrixMultiplyAccumulate(bool a_column_major, const ConstMatrixView& a,
                              const ConstMatrixView& b, const MatrixView& c,
                              ValueRange* range = nullptr);

}  // namespace qev
