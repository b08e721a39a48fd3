// Windows onto blocks of floats that someone else owns.

#pragma once

#include <cstddef>
#include <cstdint>

namespace qev {

// The items begin to begin + count - 1.
struct Span {
  int32_t begin = 0;
  int32_t count = 0;

  int32_t end() const { return begin + count; }
};

// Element (r, c) is data[r * stride + c]. Where a kernel is told that an operand is stored by
// columns it is data[c * stride + r] instead, and the member functions do not apply.
template <typename Float>
struct BasicMatrixView {
  Float* data = nullptr;
  int32_t rows = 0;
  int32_t cols = 0;
  ptrdiff_t stride = 0;

  Float* RowData(int32_t r) const { return data + r * stride; }
  BasicMatrixView Row(int32_t r) const { return {RowData(r), 1, cols, stride}; }
  BasicMatrixView Rows(Span span) const { return {RowData(span.begin), span.count, cols, stride}; }
  BasicMatrixView Columns(Span span) const { return {data + span.begin, rows, span.count, stride}; }

  operator BasicMatrixView<const float>() const { return {data, rows, cols, stride}; }
};

using MatrixView = BasicMatrixView<float>;
using ConstMatrixView = BasicMatrixView<const float>;

// Rows that follow each other without a gap.
template <typename Float>
BasicMatrixView<Float> DenseView(Float* data, int32_t rows, int32_t cols) {
  return {data, rows, cols, cols};
}

template <typename Float>
BasicMatrixView<Float> RowView(Float* data, int32_t cols) {
  return DenseView(data, 1, cols);
}

struct ValueRange {
  float min = 0;
  float max = 0;
};

}  // namespace qev
