#include "speech/qev/utils/quantized_multiply.h"

#include <eight_bit_int_gemm/eight_bit_int_gemm.h>

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "speech/qev/utils/gemm_block.h"
#include "speech/qev/utils/quantization_scale.h"
#include "speech/qev/utils/quantized_kernels.h"

namespace qev {
namespace {

namespace gemm = gemmlowp::eight_bit_int_gemm;

bool HasGemmShape(bool transpose_a, int32_t k, QuantizationType type) {
  return transpose_a && type == ASYMMETRIC_UINT8 && k >= 8 && k <= 2048;
}

// gemmlowp spends some hundred nanoseconds on each call, and packs its operands into cells of
// several rows and columns, so that a single row or column costs it as much as many. The kernels
// compute those several times faster.
bool GoesToGemmlowp(int32_t m, int32_t n) { return m > 1 && n > 1; }

// gemmlowp's offsets and sums have 32 bits.
bool SumFitsInt32(int32_t k, int64_t a_offset, int64_t b_offset) {
  const auto largest = [](int64_t offset) { return std::abs(static_cast<double>(offset)) + 255; };
  return k * largest(a_offset) * largest(b_offset) < 0x1p31;
}

template <typename Byte>
void MultiplyWithKernels(QuantizedMatrix<Byte> a, QuantizedMatrix<Byte> b, bool c_by_rows, float* c,
                         float divisor) {
  if (c_by_rows) {
    MultiplyWithKernels(b.Transposed(), a.Transposed(), false, c, divisor);
  } else if (a.rows == 1) {
    QuantizedVectorMatrix<Byte>({a.data, a.offset}, b, {c, 1, divisor});
  } else if (b.cols == 1) {
    QuantizedMatrixVector<Byte>(a, {b.data, b.offset}, {c, 1, divisor});
  } else {
    QuantizedMatrixMatrix(a, b, c, divisor);
  }
}

// For A stored by rows, and B and C by columns. The result does not depend on who sums: both
// scale each exact sum once, by `c_offset`.
void MultiplyInGemmShape(const QuantizedMatrix<uint8_t>& a, const QuantizedMatrix<uint8_t>& b,
                         float c_offset, float* c) {
  const int32_t m = a.rows;
  const int32_t n = b.cols;
  const int32_t k = a.cols;
  if (GoesToGemmlowp(m, n) && SumFitsInt32(k, a.offset, b.offset)) {
    SecureGemmBlock(m, n, k);
    // As the transposed product, whose first operand is B.
    gemm::EightBitIntGemm(true, false, true, n, m, k, b.data, static_cast<int32_t>(b.offset), k,
                          a.data, static_cast<int32_t>(a.offset), k, c, c_offset, m,
                          gemm::BitDepthSetting::A8B8);
  } else {
    MultiplyWithKernels(a, b, false, c, 1);
    std::for_each_n(c, int64_t{m} * n, [=](float& sum) { sum *= c_offset; });
  }
}

const int8_t* AsSigned(const uint8_t* bytes) { return reinterpret_cast<const int8_t*>(bytes); }

}  // namespace

void ConfigureGemmThreads() { gemm::SetMaxNumThreads(1); }

void QuantizedMatrixMultiply(bool transpose_a, bool transpose_b, bool transpose_c, int32_t m,
                             int32_t n, int32_t k, const uint8_t* a, const uint8_t* b,
                             ValueRange a_range, ValueRange b_range, float* c,
                             QuantizationType type) {
  if (type != ASYMMETRIC_UINT8 && type != SYMMETRIC_INT8) return;
  if (m == 0 || n == 0 || k == 0) {
    // Whatever the ranges, which may be those of no values.
    std::fill_n(c, int64_t{m} * n, 0.0f);
    return;
  }
  const bool a_by_rows = transpose_a != transpose_c;
  const bool b_by_rows = transpose_b != transpose_c;
  if (type == SYMMETRIC_INT8) {
    MultiplyWithKernels<int8_t>({AsSigned(a), 0, m, k, a_by_rows},
                                {AsSigned(b), 0, k, n, b_by_rows}, transpose_c, c,
                                SymmetricScale(a_range) * SymmetricScale(b_range));
    return;
  }
  const AsymmetricScale a_scale(a_range);
  const AsymmetricScale b_scale(b_range);
  const QuantizedMatrix<uint8_t> a_matrix{a, a_scale.offset(), m, k, a_by_rows};
  const QuantizedMatrix<uint8_t> b_matrix{b, b_scale.offset(), k, n, b_by_rows};
  if (!transpose_b && !transpose_c && HasGemmShape(transpose_a, k, type)) {
    MultiplyInGemmShape(a_matrix, b_matrix, (a_scale.width / 255) * (b_scale.width / 255), c);
  } else {
    MultiplyWithKernels(a_matrix, b_matrix, transpose_c, c, a_scale.scale * b_scale.scale);
  }
}

int64_t GemmScratchBytes(bool transpose_a, int32_t m, int32_t n, int32_t k, QuantizationType type) {
  if (!GoesToGemmlowp(m, n) || !HasGemmShape(transpose_a, k, type)) return 0;
  // Beside its block, it keeps the sums until it has scaled them.
  const double sums_bytes = static_cast<double>(m) * n * sizeof(int32_t);
  return SaturateTo<int64_t>(GemmBlockBytes(m, n, k) + sums_bytes);
}

}  // namespace qev
