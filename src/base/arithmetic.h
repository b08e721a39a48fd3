// Integer arithmetic whose edge cases C++ leaves undefined. Each function names its rule, and that
// rule is what AArch64 does, so that results have the same bits everywhere.

#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace arithmetic_internal {

// Never narrower than int, whose arithmetic would be signed again after promotion.
template <typename T>
using Unsigned = std::make_unsigned_t<std::common_type_t<T, int>>;

// A parameter that takes its type from another one.
template <typename T>
using Same = std::common_type_t<T>;

}  // namespace arithmetic_internal

// The wrapping functions compute in the type of their first operand.
template <typename T>
constexpr T WrappingAdd(T a, arithmetic_internal::Same<T> b) {
  return static_cast<T>(static_cast<arithmetic_internal::Unsigned<T>>(a) + b);
}

template <typename T>
constexpr T WrappingSub(T a, arithmetic_internal::Same<T> b) {
  return static_cast<T>(static_cast<arithmetic_internal::Unsigned<T>>(a) - b);
}

template <typename T>
constexpr T WrappingMul(T a, arithmetic_internal::Same<T> b) {
  return static_cast<T>(static_cast<arithmetic_internal::Unsigned<T>>(a) * b);
}

// The count is taken modulo the width, and bits that leave at the top are lost.
template <typename T>
constexpr T WrappingShiftLeft(T value, int count) {
  using Unsigned = arithmetic_internal::Unsigned<T>;
  return static_cast<T>(static_cast<Unsigned>(value) << (count & (8 * sizeof(Unsigned) - 1)));
}

// The count is taken modulo the width; signed values keep their sign.
template <typename T>
constexpr T WrappingShiftRight(T value, int count) {
  return static_cast<T>(value >> (count & (8 * sizeof(arithmetic_internal::Unsigned<T>) - 1)));
}

// Truncates toward zero. A zero divisor gives 0, and the lowest value divided by -1 gives itself.
template <typename T>
constexpr T DivideOrZero(T dividend, arithmetic_internal::Same<T> divisor) {
  if (divisor == 0) return 0;
  if constexpr (std::is_signed_v<T>) {
    if (divisor == -1) return WrappingSub(T{0}, dividend);
  }
  return dividend / divisor;
}

// The nearest value of To. Floating-point values are truncated toward zero, and NaN gives 0.
template <typename To, typename From>
constexpr To SaturateTo(From value) {
  constexpr To kLowest = std::numeric_limits<To>::lowest();
  constexpr To kHighest = std::numeric_limits<To>::max();
  if constexpr (std::is_floating_point_v<From>) {
    if (value >= static_cast<From>(kHighest)) return kHighest;
    if (value > static_cast<From>(kLowest)) return static_cast<To>(value);
    return value < 0 ? kLowest : 0;
  } else {
    static_assert(sizeof(To) < sizeof(From), "Only narrowing can saturate.");
    constexpr From kFloor = std::is_signed_v<From> ? static_cast<From>(kLowest) : 0;
    return static_cast<To>(std::clamp<From>(value, kFloor, kHighest));
  }
}

template <typename From>
constexpr int16_t SaturateToInt16(From value) {
  return SaturateTo<int16_t>(value);
}

template <typename From>
constexpr int32_t SaturateToInt32(From value) {
  return SaturateTo<int32_t>(value);
}

constexpr bool FitsInt32(int64_t value) { return SaturateToInt32(value) == value; }

// For a value that is not negative and a positive multiple, whose sum fits.
template <typename T>
constexpr T RoundUp(T value, arithmetic_internal::Same<T> multiple) {
  return (value + multiple - 1) / multiple * multiple;
}
