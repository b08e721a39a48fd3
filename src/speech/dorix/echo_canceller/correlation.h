// Running averages of the product of two complex signals, which forget exponentially. The updates
// are inline because the LPC eraser makes six of them for every sample.

#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "speech/dorix/echo_canceller/complex_arithmetic.h"
#include "speech/dorix/math/fixed_math.h"
#include "speech/dorix/math/normalize_block.h"

namespace dorix {

inline constexpr int kForgettingBits = 9;
inline constexpr int kForgettingOne = 1 << kForgettingBits;

struct ForgettingFactorFloat {
  float forgetting_factor;
  float forgetting_factor_complement;
};

struct ForgettingFactorFixed {
  uint16_t forgetting_factor;  // Both Q9.
  uint16_t forgetting_factor_complement;
};

struct CrossCorrelationData {
  int32_t max_lag = 0;
  ForgettingFactorFloat forgetting_float{};
  ForgettingFactorFixed forgetting_fixed{};
};

// mantissa * 2^exponent. The exponent stays within 8 bits, where it wraps.
struct CorrelationFixed {
  Complex<int32_t> mantissa;
  int32_t exponent;
};

template <typename Value>
using Correlation =
    std::conditional_t<std::is_floating_point_v<Value>, Complex<float>, CorrelationFixed>;

// What a subband knows at one lag, counted in the frames that have updated it.
template <typename Value>
struct CorrelationLag {
  Complex<Value> past_value_conjugate;   // Of the reference.
  Correlation<Value> auto_correlation;   // The reference times that value.
  Correlation<Value> cross_correlation;  // The mixed signal times that value.
};

namespace correlation_internal {

inline Complex<int32_t> Weighted(Complex<int32_t> value, int64_t weight_q9) {
  return ComplexCast<int32_t>(ComplexCast<int64_t>(value) * weight_q9 >> kForgettingBits);
}

// Moves the mantissa up against its sign bit.
inline CorrelationFixed Normalized(CorrelationFixed value) {
  const int headroom = std::max(31 - BitLength(MagnitudeBits(value.mantissa)), 0);
  return {value.mantissa << headroom, value.exponent - headroom};
}

// A term gives up its fraction, or trades as much of a positive exponent as its mantissa can take.
inline CorrelationFixed AsTerm(CorrelationFixed value) {
  return value.exponent > 0 ? Normalized(value)
                            : CorrelationFixed{value.mantissa >> -value.exponent, 0};
}

inline CorrelationFixed Product(Complex<int32_t> a, Complex<int32_t> b) {
  int64_t parts[] = {int64_t{a.real} * b.real, int64_t{a.imag} * b.imag, int64_t{a.real} * b.imag,
                     int64_t{a.imag} * b.real};
  const int32_t exponent = NormalizeBlockInt64(parts, 4, 31);
  return {ComplexCast<int32_t>(Complex<int64_t>{parts[0] - parts[1], parts[2] + parts[3]}),
          exponent};
}

inline CorrelationFixed Sum(CorrelationFixed a, CorrelationFixed b) {
  const int32_t exponent = std::max(a.exponent, b.exponent);
  const Complex<int32_t> x = a.mantissa >> (exponent - a.exponent);
  const Complex<int32_t> y = b.mantissa >> (exponent - b.exponent);
  int32_t parts[] = {x.real, x.imag, y.real, y.imag};
  const int32_t carry = NormalizeBlockInt32(parts, 4, 31);
  return {Complex<int32_t>{parts[0], parts[1]} + Complex<int32_t>{parts[2], parts[3]},
          exponent + carry};
}

}  // namespace correlation_internal

// Averages `a` times `past` into a correlation.
inline void ComplexForgetUpdate(const CrossCorrelationData& data, Complex<float> a,
                                Complex<float> past, Complex<float>* correlation) {
  *correlation = *correlation * data.forgetting_float.forgetting_factor +
                 a * past * data.forgetting_float.forgetting_factor_complement;
}

inline void ComplexForgetUpdate(const CrossCorrelationData& data, Complex<int32_t> a,
                                Complex<int32_t> past, CorrelationFixed* correlation) {
  using namespace correlation_internal;
  CorrelationFixed fresh = Product(a, past);
  CorrelationFixed old = *correlation;
  fresh.mantissa = Weighted(fresh.mantissa, data.forgetting_fixed.forgetting_factor_complement);
  old.mantissa = Weighted(old.mantissa, data.forgetting_fixed.forgetting_factor);
  const CorrelationFixed sum = Normalized(Sum(AsTerm(fresh), AsTerm(old)));
  *correlation = {sum.mantissa, static_cast<int8_t>(sum.exponent)};
}

// Adds one frame to the correlations at every lag.
template <typename Value>
void CrossCorrelationUpdate(const CrossCorrelationData& data, Complex<Value> reference,
                            Complex<Value> mixed, CorrelationLag<Value>* lags) {
  Complex<Value> newer = Conjugate(reference);
  for (CorrelationLag<Value>* lag = lags; lag <= lags + data.max_lag; ++lag) {
    const Complex<Value> past = newer;
    newer = lag->past_value_conjugate;
    lag->past_value_conjugate = past;
    ComplexForgetUpdate(data, mixed, past, &lag->cross_correlation);
    ComplexForgetUpdate(data, reference, past, &lag->auto_correlation);
  }
}

}  // namespace dorix
