/*
 * Multiplies a byte matrix by a byte vector, exactly in integers until the last step. Each public
 * function builds one ResultWriter, which works out the term that all results share, and then
 * covers the rows with the widest block that still fits. A block sums plain bytes in narrow SIMD
 * lanes, empties them into 64-bit Sums before they can overflow, and passes those to the writer,
 * which adds the offsets, converts and divides. Block sizes thus affect speed but not results.
 */
#include "speech/qev/utils/quantized_kernels.h"

#include <algorithm>
#include <type_traits>

#include "base/arithmetic.h"
#include "simd/simd.h"

namespace qev {
namespace {

using simd::Int16x8;
using simd::Int32x4;

// Offsets can be huge, so the inner loops leave them out and sum plain bytes in narrow lanes.
struct Sums {
  int64_t products = 0;
  int64_t matrix_bytes = 0;  // Not kept up for signed bytes, which have no offsets.

  // For signed bytes this counts the leftover terms alone in matrix_bytes, which has no effect, as
  // Write multiplies it by an offset of 0.
  void Add(int matrix_byte, int vector_byte) {
    products += matrix_byte * vector_byte;
    matrix_bytes += matrix_byte;
  }
};

// Brings the offsets back in: sum (m + M)(v + V) = sum mv + V sum m + M (sum v + length V).
class ResultWriter {
 public:
  // With m = 1, 2, M = -1, v = 3, 4 and V = 10, the direct sum is 0 * 13 + 1 * 14 = 14. The parts
  // are 11 + 10 * 3 - (7 + 2 * 10) = 14. The last part does not depend on the row, so it is
  // computed once here.
  template <typename Byte>
  ResultWriter(const QuantizedMatrix<Byte>& matrix, const QuantizedVector<Byte>& vector,
               const QuantizedResults& out)
      : vector_offset_(vector.offset), out_(out) {
    if (matrix.offset == 0) return;
    int64_t vector_bytes = 0;
    for (int32_t k = 0; k < matrix.cols; ++k) vector_bytes += vector.data[k * vector.stride];
    const int64_t vector_sum = WrappingAdd(vector_bytes, WrappingMul(vector.offset, matrix.cols));
    shared_term_ = WrappingMul(matrix.offset, vector_sum);
  }

  void Write(int32_t index, const Sums& sums) const {
    // Partial terms may wrap: additions and products modulo 2^64 still end at the right sum if
    // that fits.
    const int64_t own_terms =
        WrappingAdd(sums.products, WrappingMul(vector_offset_, sums.matrix_bytes));
    const auto sum = static_cast<float>(WrappingAdd(own_terms, shared_term_));
    out_.data[index * out_.stride] = sum / out_.divisor;
  }

 private:
  int64_t vector_offset_;
  int64_t shared_term_ = 0;
  QuantizedResults out_;
};

// Results `first` to `first` + kRows - 1, for a matrix stored by rows.
template <int kRows, typename Byte>
void DotRows(const QuantizedMatrix<Byte>& matrix, const Byte* vector, int32_t first,
             const ResultWriter& writer) {
  // 32768 * 255 * 255 is 2130739200, just below 2^31, so even the four lanes added together fit.
  // It is a multiple of 8, which keeps the inner loop in step with `whole`.
  constexpr ptrdiff_t kRun = 32768;  // That many products of bytes fit in 31 bits.
  constexpr Int16x8 kOnes = {1, 1, 1, 1, 1, 1, 1, 1};
  const ptrdiff_t length = matrix.cols;
  const ptrdiff_t whole = length & ~7;
  const Byte* const rows = matrix.data + first * length;
  Sums sums[kRows];
  for (ptrdiff_t k = 0; k < whole;) {
    Int32x4 products[kRows] = {};
    Int32x4 bytes[kRows] = {};
    for (const ptrdiff_t end = std::min(k + kRun, whole); k < end; k += 8) {
      const Int16x8 values = simd::LoadWidened(vector + k);
      for (int r = 0; r < kRows; ++r) {
        const Int16x8 weights = simd::LoadWidened(rows + r * length + k);
        products[r] += simd::MultiplyAddPairs(weights, values);
        // Multiplying by ones adds neighbouring bytes into 32-bit lanes, which then hold for as
        // long a run as the products.
        if (std::is_unsigned_v<Byte>) bytes[r] += simd::MultiplyAddPairs(weights, kOnes);
      }
    }
    for (int r = 0; r < kRows; ++r) {
      sums[r].products += simd::SumLanes(products[r]);
      sums[r].matrix_bytes += simd::SumLanes(bytes[r]);
    }
  }
  for (int r = 0; r < kRows; ++r) {
    // The terms past the last group of eight: for a length of 20, the last four.
    for (ptrdiff_t k = whole; k < length; ++k) sums[r].Add(rows[r * length + k], vector[k]);
    writer.Write(first + r, sums[r]);
  }
}

// Adds the stored columns [begin, end), an even number of at most 128 so that their bytes sum in
// 16 bits, to the sums of 8 * kVectors neighbouring results.
template <int kVectors, typename Byte>
void AddColumnPairs(const Byte* columns, ptrdiff_t stride, const QuantizedVector<Byte>& vector,
                    ptrdiff_t begin, ptrdiff_t end, Sums* sums) {
  Int32x4 products[2 * kVectors] = {};
  // 128 bytes of 255 add up to 32640, and a signed 16-bit lane holds 32767.
  Int16x8 bytes[kVectors] = {};
  for (ptrdiff_t k = begin; k < end; k += 2) {
    const Int16x8 values =
        simd::SplatPair(vector.data[k * vector.stride], vector.data[(k + 1) * vector.stride]);
    for (int v = 0; v < kVectors; ++v) {
      const Int16x8 even = simd::LoadWidened(columns + k * stride + 8 * v);
      const Int16x8 odd = simd::LoadWidened(columns + (k + 1) * stride + 8 * v);
      // Interleaving puts a result's bytes from both columns side by side, so that one lane
      // receives even * first value + odd * second value for that result. The low half serves
      // results 0 to 3 and the high half 4 to 7.
      products[2 * v] += simd::MultiplyAddPairs(simd::InterleaveLow(even, odd), values);
      products[2 * v + 1] += simd::MultiplyAddPairs(simd::InterleaveHigh(even, odd), values);
      if (std::is_unsigned_v<Byte>) bytes[v] += even + odd;
    }
  }
  for (int i = 0; i < 8 * kVectors; ++i) {
    // Result 13, for example, lies in lane 1 of products[3] and in lane 5 of bytes[1].
    sums[i].products += products[i / 4][i % 4];
    sums[i].matrix_bytes += bytes[i / 8][i % 8];
  }
}

// Results `first` to `first` + kRows - 1, for a matrix stored by columns.
template <int kRows, typename Byte>
void DotColumns(const QuantizedMatrix<Byte>& matrix, const QuantizedVector<Byte>& vector,
                int32_t first, const ResultWriter& writer) {
  constexpr ptrdiff_t kRun = 128;
  const Byte* const columns = matrix.data + first;
  // A single row takes the scalar loop for all columns, since loading eight bytes would run past
  // its results. Wider blocks leave it at most one odd column.
  const ptrdiff_t paired = kRows > 1 ? matrix.cols & ~1 : 0;
  Sums sums[kRows];
  // Must be decided at compile time: for one row, kRows / 8 would ask for arrays of length 0.
  if constexpr (kRows > 1) {
    for (ptrdiff_t k = 0; k < paired; k += kRun) {
      AddColumnPairs<kRows / 8>(columns, matrix.rows, vector, k, std::min(k + kRun, paired), sums);
    }
  }
  for (int r = 0; r < kRows; ++r) {
    for (ptrdiff_t k = paired; k < matrix.cols; ++k) {
      sums[r].Add(columns[k * matrix.rows + r], vector.data[k * vector.stride]);
    }
    writer.Write(first + r, sums[r]);
  }
}

}  // namespace

template <typename Byte>
void QuantizedRowDots(const QuantizedMatrix<Byte>& matrix, const QuantizedVector<Byte>& vector,
                      const QuantizedResults& out) {
  const ResultWriter writer(matrix, vector, out);
  int32_t row = 0;
  // Passes the bare pointer, so the vector's stride is not applied here. Ten rows are done as 4,
  // 4, 1 and 1.
  for (; row <= matrix.rows - 4; row += 4) DotRows<4>(matrix, vector.data, row, writer);
  for (; row < matrix.rows; ++row) DotRows<1>(matrix, vector.data, row, writer);
}

template <typename Byte>
void QuantizedColumnDots(const QuantizedMatrix<Byte>& matrix, const QuantizedVector<Byte>& vector,
                         const QuantizedResults& out) {
  const ResultWriter writer(matrix, vector, out);
  int32_t row = 0;
  // For 45 rows this does 32, the next loop 8 and the last one 5. With fewer than 32 rows the
  // bound is negative and the loop is skipped.
  for (; row <= matrix.rows - 32; row += 32) DotColumns<32>(matrix, vector, row, writer);
  for (; row <= matrix.rows - 8; row += 8) DotColumns<8>(matrix, vector, row, writer);
  for (; row < matrix.rows; ++row) DotColumns<1>(matrix, vector, row, writer);
}

// The header only declares these templates, so other files can link to them for just the byte
// types listed here.
template void QuantizedRowDots(const QuantizedMatrix<uint8_t>&, const QuantizedVector<uint8_t>&,
                               const QuantizedResults&);
template void QuantizedRowDots(const QuantizedMatrix<int8_t>&, const QuantizedVector<int8_t>&,
                               const QuantizedResults&);
template void QuantizedColumnDots(const QuantizedMatrix<uint8_t>&, const QuantizedVector<uint8_t>&,
                                  const QuantizedResults&);
template void QuantizedColumnDots(const QuantizedMatrix<int8_t>&, const QuantizedVector<int8_t>&,
                                  const QuantizedResults&);

}  // namespace qev
