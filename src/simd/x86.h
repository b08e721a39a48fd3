// The primitives of simd.h on x86-64-v2. Include that header, not this one.

#pragma once

#include <nmmintrin.h>

namespace simd {
namespace internal {

template <typename Vector>
__m128i Raw(Vector vector) {
  return BitCast<__m128i>(vector);
}

inline __m128i LoadLowHalf(const void* source) { return _mm_cvtsi64_si128(Load<int64_t>(source)); }

}  // namespace internal

inline Int16x8 LoadWidened(const int8_t* source) {
  return BitCast<Int16x8>(_mm_cvtepi8_epi16(internal::LoadLowHalf(source)));
}

inline Int16x8 LoadWidened(const uint8_t* source) {
  return BitCast<Int16x8>(_mm_cvtepu8_epi16(internal::LoadLowHalf(source)));
}

inline Int32x4 MultiplyAddPairs(Int16x8 a, Int16x8 b) {
  return BitCast<Int32x4>(_mm_madd_epi16(internal::Raw(a), internal::Raw(b)));
}

inline Int32x4 AddPairs(Int32x4 a, Int32x4 b) {
  return BitCast<Int32x4>(_mm_hadd_epi32(internal::Raw(a), internal::Raw(b)));
}

inline Int16x8 SaturatingNarrow(Int32x4 low, Int32x4 high) {
  return BitCast<Int16x8>(_mm_packs_epi32(internal::Raw(low), internal::Raw(high)));
}

inline Floatx4 AddPairs(Floatx4 a, Floatx4 b) { return _mm_hadd_ps(a, b); }

inline Floatx4 Round(Floatx4 vector) {
  // Just under a half, or the float before 0.5 would be carried up to 1.
  const __m128 nudge = _mm_or_ps(_mm_and_ps(vector, _mm_set1_ps(-0.0f)), _mm_set1_ps(0.49999997f));
  return _mm_round_ps(vector + nudge, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

}  // namespace simd
