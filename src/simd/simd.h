// 128-bit vectors, for kernels that are written once and give the same bits on every machine.
//
// The types have the compiler's own lane-wise operators (+ - * & >> < ?: and [lane]). What those
// cannot say is declared here, and defined once in neon.h and once in x86.h. As with scalars,
// signed lanes must not overflow: use WrappingAdd where they may.

#pragma once

#include <cstdint>
#include <cstring>

namespace simd {

using Int8x16 = int8_t __attribute__((vector_size(16)));
using Uint8x16 = uint8_t __attribute__((vector_size(16)));
using Int16x8 = int16_t __attribute__((vector_size(16)));
using Int32x4 = int32_t __attribute__((vector_size(16)));
using Uint32x4 = uint32_t __attribute__((vector_size(16)));
using Floatx4 = float __attribute__((vector_size(16)));

// Loads and stores need no alignment.
template <typename Vector>
Vector Load(const void* source) {
  Vector vector;
  std::memcpy(&vector, source, sizeof(vector));
  return vector;
}

template <typename Vector>
void Store(void* destination, Vector vector) {
  std::memcpy(destination, &vector, sizeof(vector));
}

// The same bits, as lanes of another type.
template <typename To, typename From>
To BitCast(From vector) {
  static_assert(sizeof(To) == sizeof(From));
  return Load<To>(&vector);
}

// Four values from each of two places.
inline Int16x8 LoadHalves(const int16_t* low, const int16_t* high) {
  using Halves = int64_t __attribute__((vector_size(16)));
  return BitCast<Int16x8>(Halves{Load<int64_t>(low), Load<int64_t>(high)});
}

inline Floatx4 Splat(float value) { return Floatx4{value, value, value, value}; }

inline Int32x4 WrappingAdd(Int32x4 a, Int32x4 b) {
  return BitCast<Int32x4>(BitCast<Uint32x4>(a) + BitCast<Uint32x4>(b));
}

// Eight bytes, each extended to 16 bits.
inline Int16x8 LoadWidened(const int8_t* source);
inline Int16x8 LoadWidened(const uint8_t* source);

// Lane i is a[2i] * b[2i] + a[2i + 1] * b[2i + 1], wrapping.
inline Int32x4 MultiplyAddPairs(Int16x8 a, Int16x8 b);

// The sums of neighbouring lanes, first of a and then of b, wrapping.
inline Int32x4 AddPairs(Int32x4 a, Int32x4 b);

// The lanes of `low` and then of `high`, each clamped to 16 bits.
inline Int16x8 SaturatingNarrow(Int32x4 low, Int32x4 high);

// The sum of the lanes of each of four vectors, wrapping.
inline Int32x4 SumLanes(Int32x4 a, Int32x4 b, Int32x4 c, Int32x4 d) {
  return AddPairs(AddPairs(a, b), AddPairs(c, d));
}

inline int32_t SumLanes(Int32x4 vector) {
  const Int32x4 halves = AddPairs(vector, vector);
  return AddPairs(halves, halves)[0];
}

}  // namespace simd

#if defined(__aarch64__)
#include "simd/neon.h"
#elif defined(__x86_64__)
#include "simd/x86.h"
#else
#error "Only AArch64 and x86-64 are supported."
#endif
