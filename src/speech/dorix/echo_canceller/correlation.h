// Running averages of the product of two complex signals, which forget exponentially. The updates
// are inline because the LPC eraser makes six of them for every sample.

#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "speech/dorix/echo_canceller/complex_arithmetic.h"
#include "speech/dorix/math/fixed_math.h"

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

// Moves the mantissa up against its sign bit. A zero moves by 31.
inline CorrelationFixed Normalized(CorrelationFixed value) {
  const int headroom = __builtin_clz(2 * MagnitudeBits(value.mantissa) + 1);
  return {value.mantissa << headroom, value.exponent - headroom};
}

// A term gives up its fraction, or trades as much of a positive exponent as its mantissa can take.
inline CorrelationFixed AsTerm(CorrelationFixed value) {
  return value.exponent > 0 ? Normalized(value)
                            : CorrelationFixed{value.mantissa >> -value.exponent, 0};
}

// Each of the four partial products is cut to 30 bits, so that their sums fit.
inline CorrelationFixed Product(Complex<int32_t> a, Complex<int32_t> b) {
  const int exponent = BitLength(uint64_t{LargerMagnitude(a)} * LargerMagnitude(b) >> 30);
  if (exponent == 0) return {a * b, 0};
  const auto part = [&](int64_t x, int64_t y) { return static_cast<int32_t>(x * y >> exponent); };
  return {
      {part(a.real, b.real) - part(a.imag, b.imag), part(a.real, b.imag) + part(a.imag, b.real)},
      exponent};
}

inline bool FitIn30Bits(Complex<int32_t> a, Complex<int32_t> b) {
  const auto biased = [](uint32_t part) { return part + (1U << 29); };
  return (biased(a.real) | biased(a.imag) | biased(b.real) | biased(b.imag)) >> 30 == 0;
}

// Both terms are halved first when either fills 31 bits.
inline CorrelationFixed Sum(CorrelationFixed a, CorrelationFixed b) {
  if (a.exponent > b.exponent) {
    b = {b.mantissa >> (a.exponent - b.exponent), a.exponent};
  } else if (a.exponent < b.exponent) {
    a = {a.mantissa >> (b.exponent - a.exponent), b.exponent};
  }
  // Most terms are far from that, which is cheaper to see than their magnitudes.
  if (FitIn30Bits(a.mantissa, b.mantissa)) return {a.mantissa + b.mantissa, a.exponent};
  const int carry = ((MagnitudeBits(a.mantissa) | MagnitudeBits(b.mantissa)) >> 30) & 1;
  return {(a.mantissa >> carry) + (b.mantissa >> carry), a.exponent + carry};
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
