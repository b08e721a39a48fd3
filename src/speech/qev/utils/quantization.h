// Between floats and bytes. Any value and any range is safe: results saturate, and NaN becomes the
// byte 0. For a type other than ASYMMETRIC_UINT8 and SYMMETRIC_INT8 no value is converted.

#pragma once

#include <cstdint>

#include "speech/qev/qev_matrix.h"
#include "speech/qev/utils/matrix_view.h"

namespace qev {

// The percentile that leaves nothing out. Any other allocates.
inline constexpr float kFullRange = 100;

void Quantize(const float* values, int32_t n, uint8_t* out, QuantizationType type,
              ValueRange range);

void Dequantize(const uint8_t* in, int32_t n, float* out, QuantizationType type, ValueRange range);

// The next three need at least one value and a percentile in (0, 100]. Otherwise they log an error
// and write nothing.

// The range of the given percentage of the values, those nearest to their mean.
void GetPercentileRange(const float* values, int32_t size, ValueRange* range,
                        float percentile_in_range);

// Quantises with the range that it measures.
void QuantizeWithPercentile(const float* values, int32_t n, uint8_t* out, ValueRange* range,
                            QuantizationType type, float percentile_in_range);

// The same for `batch_size` equal rows, with one range measured over those whose flag is set. The
// others become zero bytes.
void QuantizeBatch(const float* values, int32_t size, int32_t batch_size,
                   const int32_t* batch_flags, uint8_t* out, ValueRange* range,
                   QuantizationType type, float percentile_in_range);

}  // namespace qev
