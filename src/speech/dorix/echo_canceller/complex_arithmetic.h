// One arithmetic for the float and the fixed-point erasers, so that a formula is written once.
// Integers wrap in their own width.

#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "base/arithmetic.h"
#include "speech/dorix/math/fft.h"
#include "speech/dorix/math/fixed_math.h"

namespace dorix {

// What an eraser computes in, given the scalar of its transforms: float or int16_t.
template <typename Scalar>
using Wide = std::conditional_t<std::is_floating_point_v<Scalar>, float, int32_t>;

template <typename T>
constexpr T Add(T a, T b) {
  if constexpr (std::is_integral_v<T>) {
    return WrappingAdd(a, b);
  } else {
    return a + b;
  }
}

template <typename T>
constexpr T Subtract(T a, T b) {
  if constexpr (std::is_integral_v<T>) {
    return WrappingSub(a, b);
  } else {
    return a - b;
  }
}

template <typename T>
constexpr T Multiply(T a, T b) {
  if constexpr (std::is_integral_v<T>) {
    return WrappingMul(a, b);
  } else {
    return a * b;
  }
}

// Narrowing keeps the low bits.
template <typename To, typename From>
constexpr Complex<To> ComplexCast(Complex<From> a) {
  return {static_cast<To>(a.real), static_cast<To>(a.imag)};
}

template <typename T>
constexpr Complex<T> operator+(Complex<T> a, Complex<T> b) {
  return {Add(a.real, b.real), Add(a.imag, b.imag)};
}

template <typename T>
constexpr Complex<T> operator-(Complex<T> a, Complex<T> b) {
  return {Subtract(a.real, b.real), Subtract(a.imag, b.imag)};
}

template <typename T>
constexpr Complex<T> operator*(Complex<T> a, Complex<T> b) {
  return {Subtract(Multiply(a.real, b.real), Multiply(a.imag, b.imag)),
          Add(Multiply(a.real, b.imag), Multiply(a.imag, b.real))};
}

template <typename T>
constexpr Complex<T> operator*(Complex<T> a, T factor) {
  return {Multiply(a.real, factor), Multiply(a.imag, factor)};
}

constexpr Complex<float> operator/(Complex<float> a, float divisor) {
  return {a.real / divisor, a.imag / divisor};
}

// By the width or more, a part becomes 0 or -1.
template <typename T>
constexpr Complex<T> operator>>(Complex<T> a, int count) {
  count = std::min<int>(count, 8 * sizeof(T) - 1);
  return {a.real >> count, a.imag >> count};
}

// By less than the width.
template <typename T>
constexpr Complex<T> operator<<(Complex<T> a, int count) {
  return {WrappingShiftLeft(a.real, count), WrappingShiftLeft(a.imag, count)};
}

template <typename T>
constexpr Complex<T> Conjugate(Complex<T> a) {
  return {a.real, Subtract(T{0}, a.imag)};
}

// The squared magnitude.
template <typename T>
constexpr T Norm(Complex<T> a) {
  return Add(Multiply(a.real, a.real), Multiply(a.imag, a.imag));
}

template <typename T>
constexpr std::make_unsigned_t<T> LargerMagnitude(Complex<T> a) {
  return std::max(Magnitude(a.real), Magnitude(a.imag));
}

// Has the bit length of the larger magnitude, and can be joined with others by `|`.
template <typename T>
constexpr std::make_unsigned_t<T> MagnitudeBits(Complex<T> a) {
  return Magnitude(a.real) | Magnitude(a.imag);
}

}  // namespace dorix
