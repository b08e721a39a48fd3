// 128-bit vectors, for kernels that are written once and give the same bits on every machine.
//
// The types have the compiler's own lane-wise operators (+ - * & >> < ?: and [lane]). What those
// cannot say is declared here, and defined once in neon.h and once in x86.h. As with scalars,
// signed lanes must not overflow: use WrappingAdd where they may.

#pragma once

#include <cstdint>
#include <cstring>

namespace simd {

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

// The sums of neighbouring lanes, first of a and then of b.
inline Floatx4 AddPairs(Floatx4 a, Floatx4 b);

// The nearest whole numbers, with halves away from zero, as std::round gives them.
inline Floatx4 Round(Floatx4 vector);

// a[0], b[0], a[1], b[1], ... from the low or the high halves.
inline Int16x8 InterleaveLow(Int16x8 a, Int16x8 b) {
  return __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
}

inline Int16x8 InterleaveHigh(Int16x8 a, Int16x8 b) {
  return __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
}

// even, odd, even, odd, ...
inline Int16x8 SplatPair(int16_t even, int16_t odd) {
  const uint32_t pair = static_cast<uint16_t>(even) | static_cast<uint32_t>(odd) << 16;
  return BitCast<Int16x8>(Uint32x4{pair, pair, pair, pair});
}

// Stores the low byte of each lane.
inline void StoreLowBytes(void* destination, Int32x4 vector) {
  const auto bytes = BitCast<Uint8x16>(vector);
  Store(destination, BitCast<Uint32x4>(__builtin_shufflevector(bytes, bytes, 0, 4, 8, 12, 0, 4, 8,
                                                               12, 0, 4, 8, 12, 0, 4, 8, 12))[0]);
}

// (v[0] + v[1]) + (v[2] + v[3]) for each of four vectors.
inline Floatx4 SumLanes(Floatx4 a, Floatx4 b, Floatx4 c, Floatx4 d) {
  return AddPairs(AddPairs(a, b), AddPairs(c, d));
}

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
