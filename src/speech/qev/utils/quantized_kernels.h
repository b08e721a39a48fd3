// Products of byte matrices with float results, for Byte = uint8_t (asymmetric, with offsets) and
// Byte = int8_t (symmetric, whose offsets must be 0).
//
// Each result is a sum of products of offset bytes, exact modulo 2^64, converted to float and
// divided by `divisor`. So it does not matter which kernel computes it. Nothing allocates.

#pragma once

#include <cstddef>
#include <cstdint>

namespace qev {

template <typename Byte>
struct QuantizedVector {
  const Byte* data;
  int64_t offset;  // Added to every byte.
  ptrdiff_t stride = 1;
};

// `rows` x `cols` bytes without gaps.
template <typename Byte>
struct QuantizedMatrix {
  const Byte* data;
  int64_t offset;
  int32_t rows;
  int32_t cols;
  bool by_rows;

  QuantizedMatrix Transposed() const { return {data, offset, cols, rows, !by_rows}; }

  QuantizedVector<Byte> Column(ptrdiff_t j) const {
    return {data + (by_rows ? j : j * rows), offset, by_rows ? cols : 1};
  }
};

// Result i goes to data[i * stride].
struct QuantizedResults {
  float* data;
  ptrdiff_t stride;
  float divisor;
};

// matrix x vector, where the matrix is stored by rows and the vector has a stride of 1.
template <typename Byte>
void QuantizedRowDots(const QuantizedMatrix<Byte>& matrix, const QuantizedVector<Byte>& vector,
                      const QuantizedResults& out);

// matrix x vector, where the matrix is stored by columns.
template <typename Byte>
void QuantizedColumnDots(const QuantizedMatrix<Byte>& matrix, const QuantizedVector<Byte>& vector,
                         const QuantizedResults& out);

// For a vector with a stride of 1.
template <typename Byte>
void QuantizedMatrixVector(const QuantizedMatrix<Byte>& matrix, const QuantizedVector<Byte>& vector,
                           const QuantizedResults& out) {
  (matrix.by_rows ? QuantizedRowDots<Byte> : QuantizedColumnDots<Byte>)(matrix, vector, out);
}

template <typename Byte>
void QuantizedVectorMatrix(const QuantizedVector<Byte>& vector, const QuantizedMatrix<Byte>& matrix,
                           const QuantizedResults& out) {
  QuantizedMatrixVector(matrix.Transposed(), vector, out);
}

// The next three compute C = A x B, stored by columns. No operand is ever gathered: each picks the
// way round in which the kernels can read both where they lie.
template <typename Byte>
void QuantizedMatrixMatrixRowsA(const QuantizedMatrix<Byte>& a, const QuantizedMatrix<Byte>& b,
                                float* c, float divisor) {
  if (b.by_rows) {
    for (ptrdiff_t i = 0; i < a.rows; ++i) {
      QuantizedVectorMatrix(a.Transposed().Column(i), b, {c + i, a.rows, divisor});
    }
  } else {
    for (ptrdiff_t j = 0; j < b.cols; ++j) {
      QuantizedRowDots(a, b.Column(j), {c + j * a.rows, 1, divisor});
    }
  }
}

template <typename Byte>
void QuantizedMatrixMatrixColumnsA(const QuantizedMatrix<Byte>& a, const QuantizedMatrix<Byte>& b,
                                   float* c, float divisor) {
  for (ptrdiff_t j = 0; j < b.cols; ++j) {
    QuantizedColumnDots(a, b.Column(j), {c + j * a.rows, 1, divisor});
  }
}

template <typename Byte>
void QuantizedMatrixMatrix(const QuantizedMatrix<Byte>& a, const QuantizedMatrix<Byte>& b, float* c,
                           float divisor) {
  if (a.by_rows) {
    QuantizedMatrixMatrixRowsA(a, b, c, divisor);
  } else {
    QuantizedMatrixMatrixColumnsA(a, b, c, divisor);
  }
}

}  // namespace qev
