// The product of two quantised matrices, as floats.

#pragma once

#include <cstdint>

#include "speech/qev/qev_matrix.h"
#include "speech/qev/utils/matrix_view.h"

namespace qev {

// Keeps gemmlowp on the calling thread. Part of the library's start-up.
void ConfigureGemmThreads();

// C (m x n) = A (m x k) times B (k x n), where A and B are bytes of `type` for their ranges.
// Another type leaves C alone. C is stored by rows if `transpose_c`, and A or B if its flag differs
// from that one; otherwise they are stored by columns.
//
// Products of one shape are scaled as gemmlowp scales them, which can differ from the others' in
// the last bit, and those of them with more than one row and column go to gemmlowp itself. Its
// scratch memory serves the whole process and grows on the first product that needs more, which
// may then throw std::bad_alloc. Nothing else here allocates.
void QuantizedMatrixMultiply(bool transpose_a, bool transpose_b, bool transpose_c, int32_t m,
                             int32_t n, int32_t k, const uint8_t* a, const uint8_t* b,
                             ValueRange a_range, ValueRange b_range, float* c,
                             QuantizationType type);

// What that memory grows to, when B and C are stored by columns. 0 for a product that never goes to
// gemmlowp.
int64_t GemmScratchBytes(bool transpose_a, int32_t m, int32_t n, int32_t k, QuantizationType type);

}  // namespace qev
