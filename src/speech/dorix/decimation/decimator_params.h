// Chooses how to get from one sample rate to another.

#pragma once

#include <cstdint>

namespace dorix {

enum DecimationMode : int32_t {
  kDecimationMode2To1 = 0,  // 16 kHz to 8 kHz, and 32 kHz to 16 kHz.
  kDecimationMode24kTo16k = 1,
  kDecimationMode44k1To16k = 2,
  kDecimationMode48kTo16k = 3,
  kDecimationModeGeneric = 4,
};

// A ratio from 1 to 2, or 0/0 when the rates differ by a power of two.
struct RationalDecimatorParams {
  int32_t numerator = 0;
  int32_t denominator = 0;
};

// input rate / output rate is about ratio * 2^num_halving_stages. Only the generic mode uses that.
struct DecimatorParams {
  DecimationMode mode = kDecimationModeGeneric;
  RationalDecimatorParams ratio;
  int32_t num_halving_stages = 0;
};

// Needs 0 < output_sample_rate <= input_sample_rate. The ratio's denominator is at most
// 10^precision, for a precision of up to 9.
void DecimatorParamsInit(int32_t input_sample_rate, int32_t output_sample_rate, int32_t precision,
                         DecimatorParams* params);

}  // namespace dorix
