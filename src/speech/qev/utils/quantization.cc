/*
 * Turns floats into bytes and back, and can first measure the range that sets the scale. A
 * measuring call checks its arguments, takes one range over the flagged rows and hands it to
 * Quantize row by row, so that the whole batch shares one scale. A single vector takes the same
 * path as a batch of one flagged row. The range has to be kept with the bytes, since Dequantize
 * rebuilds the scale from it.
 */
#include "speech/qev/utils/quantization.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/arithmetic.h"
#include "base/check.h"
#include "simd/simd.h"
#include "speech/qev/utils/matrix_kernels.h"
#include "speech/qev/utils/quantization_scale.h"

namespace qev {
namespace {

using simd::Floatx4;
using simd::Int32x4;

// The start of a running minimum and maximum, as the first finite value replaces both ends. It is
// also the result when no row is flagged.
constexpr ValueRange kEmptyRange = {std::numeric_limits<float>::max(),
                                    std::numeric_limits<float>::lowest()};

// out = round(scale * value) - offset, clamped to [lowest, highest].
void ToBytes(const float* values, int32_t n, float scale, float offset, float lowest, float highest,
             uint8_t* out) {
  // For the range [-1, 0.5] the scale is 170 and the offset -170, so 0 becomes 170, 0.5 becomes
  // 255, and 1 gives 340, which is clamped to 255.
  const auto convert = [=](Floatx4 x) {
    const Floatx4 q = simd::Round(scale * x) - offset;
    // NaN fails all three comparisons.
    const Floatx4 above = q >= highest ? simd::Splat(highest) : Floatx4{};
    const Floatx4 clamped = q < highest ? (q > lowest ? q : simd::Splat(lowest)) : above;
    return __builtin_convertvector(clamped, Int32x4);
  };
  int32_t i = 0;
  for (; i <= n - 4; i += 4) simd::StoreLowBytes(out + i, convert(simd::Load<Floatx4>(values + i)));
  // The tail goes through the same conversion, so a value's byte does not depend on its position.
  // A negative result wraps as the low byte does: -127 is stored as 129.
  for (; i < n; ++i) out[i] = static_cast<uint8_t>(convert(simd::Splat(values[i]))[0]);
}

// The batch size is tested before it divides. A NaN percentile fails its first comparison.
bool CanMeasure(int32_t size, int32_t batch_size, float percentile_in_range) {
  return REQUIRE(batch_size > 0) && REQUIRE(size > 0) && REQUIRE(size % batch_size == 0) &&
         REQUIRE(percentile_in_range > 0) && REQUIRE(percentile_in_range <= 100);
}

// How many of `size` values the percentile keeps. From some hundred thousand values on, the float
// product is inexact, which must neither drop a value from the full range nor invent one.
int32_t KeptCount(int32_t size, float percentile_in_range) {
  if (percentile_in_range == kFullRange) return size;
  return std::min(size, SaturateToInt32(static_cast<float>(size) * percentile_in_range / 100));
}

// Works on its own copy, which it shifts and reorders. For 1, 2, 3, 10 and 75 percent, the mean is
// 4 and the deviations are -3, -2, -1, 6; the nearest three span [-3, -1], which gives [1, 3].
ValueRange RangeNearestToMean(std::vector<float> values, float percentile_in_range) {
  if (values.empty()) return kEmptyRange;
  const MatrixView deviations = RowView(values.data(), static_cast<int32_t>(values.size()));
  const float mean = MatrixMean(deviations);
  MatrixSubtractScalar(deviations, deviations, mean);

  // NaNs go last, so that this is an order.
  const auto is_nearer = [](float a, float b) {
    return std::isnan(b) ? !std::isnan(a) : std::abs(a) < std::abs(b);
  };
  // A small percentile can round down to no values, and kept - 1 would then point before the
  // start.
  const int32_t kept = std::max(1, KeptCount(deviations.cols, percentile_in_range));
  std::nth_element(values.begin(), values.begin() + (kept - 1), values.end(), is_nearer);
  const ValueRange range = MatrixRange(deviations.Columns({0, kept}));
  return {range.min + mean, range.max + mean};
}

ValueRange MeasureRows(const ConstMatrixView& rows, const int32_t* flags,
                       float percentile_in_range) {
  const int32_t size = rows.rows * rows.cols;
  // When nothing is left out, the rows are scanned in place, without a copy or a mean.
  if (KeptCount(size, percentile_in_range) == size) {
    ValueRange range = kEmptyRange;
    for (int32_t r = 0; r < rows.rows; ++r) {
      if (flags[r] == 0) continue;
      const ValueRange row = MatrixRange(rows.Row(r));
      range = {std::min(range.min, row.min), std::max(range.max, row.max)};
    }
    return range;
  }
  std::vector<float> flagged;
  for (int32_t r = 0; r < rows.rows; ++r) {
    // The start of the next row serves as the end of this one, which holds because the callers
    // pass rows without gaps.
    if (flags[r] != 0) flagged.insert(flagged.end(), rows.RowData(r), rows.RowData(r + 1));
  }
  return RangeNearestToMean(std::move(flagged), percentile_in_range);
}

constexpr int32_t kFlagged = 1;

}  // namespace

void Quantize(const float* values, int32_t n, uint8_t* out, QuantizationType type,
              ValueRange range) {
  if (type == ASYMMETRIC_UINT8) {
    const AsymmetricScale scale(range);
    ToBytes(values, n, scale.scale, scale.rounded_min, 0, 255, out);
  } else if (type == SYMMETRIC_INT8) {
    // -128 is left out, so that the codes are symmetric. For a range of only zeros the scale is
    // infinite, and 0 times it is NaN, which becomes byte 0.
    ToBytes(values, n, SymmetricScale(range), 0, -127, 127, out);
  }
}

void Dequantize(const uint8_t* in, int32_t n, float* out, QuantizationType type, ValueRange range) {
  if (type == ASYMMETRIC_UINT8) {
    const AsymmetricScale scale(range);
    // The sum is taken in integers and rounded once. A constant 3 has the scale -2550 and the
    // offset -7650, so its byte 0 comes back as 3.
    const int64_t offset = scale.offset();
    for (int32_t i = 0; i < n; ++i) {
      out[i] = static_cast<float>(WrappingAdd(offset, in[i])) / scale.scale;
    }
  } else if (type == SYMMETRIC_INT8) {
    const float step = SymmetricMagnitude(range) / 127;
    for (int32_t i = 0; i < n; ++i) out[i] = step * static_cast<int8_t>(in[i]);
  }
}

void GetPercentileRange(const float* values, int32_t size, ValueRange* range,
                        float percentile_in_range) {
  if (!CanMeasure(size, 1, percentile_in_range)) return;
  *range = MeasureRows(RowView(values, size), &kFlagged, percentile_in_range);
}

void QuantizeWithPercentile(const float* values, int32_t n, uint8_t* out, ValueRange* range,
                            QuantizationType type, float percentile_in_range) {
  QuantizeBatch(values, n, 1, &kFlagged, out, range, type, percentile_in_range);
}

void QuantizeBatch(const float* values, int32_t size, int32_t batch_size,
                   const int32_t* batch_flags, uint8_t* out, ValueRange* range,
                   QuantizationType type, float percentile_in_range) {
  if (!CanMeasure(size, batch_size, percentile_in_range)) return;
  const ConstMatrixView rows = DenseView(values, batch_size, size / batch_size);
  *range = MeasureRows(rows, batch_flags, percentile_in_range);
  // The output moves on past unflagged rows too, so each row keeps its place.
  for (int32_t r = 0; r < batch_size; ++r, out += rows.cols) {
    if (batch_flags[r] != 0) {
      Quantize(rows.RowData(r), rows.cols, out, type, *range);
    } else {
      // With an asymmetric type these bytes stand for about range.min, not for 0.
      std::fill_n(out, rows.cols, 0);
    }
  }
}

}  // namespace qev
