// Integer square roots and logarithms. They are inline because the frontend takes one of each for
// every channel of every frame.

#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "base/arithmetic.h"

namespace dorix {

// The position of the highest set bit, counted from 1; 0 for 0.
constexpr int BitLength(uint64_t x) { return x == 0 ? 0 : 64 - __builtin_clzll(x); }

// Of a signed integer, the lowest included.
template <typename T>
constexpr std::make_unsigned_t<T> Magnitude(T value) {
  // Without a branch, which the signs of audio would defeat.
  const T sign = value >> (8 * sizeof(T) - 1);
  return WrappingSub<T>(value ^ sign, sign);
}

// Halves round up. Of a value beyond +-8, the low 16 bits remain.
inline int16_t RoundToQ12(float value) {
  return static_cast<int16_t>(SaturateToInt32(std::floor(double{value * 4096.0F} + 0.5)));
}

namespace internal {

// Entry i is log2(1 + i / 128) - i / 128 in Q16.
extern const uint16_t kLog2Correction[129];

// The processor's root is the true one rounded down, or rounded up when it is all but whole. Either
// way one comparison of integers gives the nearest.
inline uint32_t NearestRoot(uint64_t x, int64_t highest) {
  const auto root = static_cast<int64_t>(std::sqrt(static_cast<double>(x)));
  if (root >= highest) return highest;
  return root + (x > static_cast<uint64_t>(root) * (root + 1) ? 1 : 0);
}

}  // namespace internal

// The nearest integer to the square root, but at most 65535.
inline uint32_t Isqrt32(uint32_t x) { return internal::NearestRoot(x, UINT16_MAX); }

// The nearest uint32 to the square root; the same as Isqrt32 wherever that applies.
inline uint32_t Isqrt64(uint64_t x) {
  return internal::NearestRoot(x, x <= UINT32_MAX ? UINT16_MAX : UINT32_MAX);
}

// About scale * ln(x), for x of at least 1. The product wraps from 65536 on.
inline uint32_t FixedLog(uint32_t x, uint32_t scale) {
  constexpr uint64_t kLn2Q16 = 45426;
  const int whole = 31 - __builtin_clz(x);
  const auto fraction = static_cast<int32_t>((x << (31 - whole) >> 15) & 0xFFFF);
  const int32_t below = internal::kLog2Correction[fraction >> 9];
  const int32_t above = internal::kLog2Correction[(fraction >> 9) + 1];
  // A true interpolation would shift by 9, but models are trained on these very values.
  const int32_t correction = below + (((above - below) * (fraction & 511)) >> 16);
  const uint32_t log2_q16 = (whole << 16) + fraction + correction;
  const auto ln_q16 = static_cast<uint32_t>((log2_q16 * kLn2Q16 + 32768) >> 16);
  return (ln_q16 * scale + 32768) >> 16;
}

}  // namespace dorix
