// The linear predictor of one subband: it estimates the echo in the mixed coefficient from the
// latest reference coefficients, and is solved from their correlations in closed form.

#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "speech/dorix/echo_canceller/complex_arithmetic.h"
#include "speech/dorix/echo_canceller/correlation.h"
#include "speech/dorix/math/fixed_math.h"

namespace dorix {

inline constexpr int kMaxPredictorOrder = 3;

// One value for each tap, the newest frame's first.
template <typename T>
using Taps = std::array<Complex<T>, kMaxPredictorOrder>;

// The weights are stored conjugated. Those beyond the predictor's order are 0.
template <typename Value>
struct Predictor;

template <>
struct Predictor<float> {
  Taps<float> coefficients;
};

template <>
struct Predictor<int32_t> {
  Taps<int64_t> coefficients;
  std::array<uint8_t, kMaxPredictorOrder> bit_lengths;  // Of the larger part of each.
  int16_t shift;                                        // Their common exponent.
};

// For an order of 1 to 3. `lags` holds at least that many.
Predictor<float> PredictorSolveFloat(const CorrelationLag<float>* lags, int order);

// For an order of 3, and at least as many lags. It leaves the lags with one exponent, which costs
// the smaller ones their low bits.
Predictor<int32_t> PredictorSolveFixed(CorrelationLag<int32_t>* lags, int32_t num_lags);

inline Complex<float> PredictTap(const Predictor<float>& predictor, int tap,
                                 Complex<float> reference) {
  return Conjugate(predictor.coefficients[tap]) * reference;
}

inline Complex<int32_t> PredictTap(const Predictor<int32_t>& predictor, int tap,
                                   Complex<int32_t> reference) {
  // The weight keeps as many bits as leave the product 30. A zero reference gives 0 whatever is
  // dropped, so setting its low bit only saves a branch.
  const int reference_bits = BitLength(MagnitudeBits(reference) | 1);
  const int dropped = std::max(reference_bits + predictor.bit_lengths[tap] - 29, 0);
  const Complex<int64_t> product =
      Conjugate(predictor.coefficients[tap] >> dropped) * ComplexCast<int64_t>(reference);
  const int exponent = dropped + predictor.shift;
  return ComplexCast<int32_t>(exponent < 0 ? product >> -exponent
                                           : product << std::min(exponent, 32));
}

}  // namespace dorix
