// The primitives of simd.h on AArch64. Include that header, not this one.

#pragma once

#include <arm_neon.h>

namespace simd {

inline Int16x8 LoadWidened(const int8_t* source) { return vmovl_s8(vld1_s8(source)); }

inline Int16x8 LoadWidened(const uint8_t* source) {
  return vreinterpretq_s16_u16(vmovl_u8(vld1_u8(source)));
}

inline Int32x4 MultiplyAddPairs(Int16x8 a, Int16x8 b) {
  return vpaddq_s32(vmull_s16(vget_low_s16(a), vget_low_s16(b)), vmull_high_s16(a, b));
}

inline Int32x4 AddPairs(Int32x4 a, Int32x4 b) { return vpaddq_s32(a, b); }

inline Int16x8 SaturatingNarrow(Int32x4 low, Int32x4 high) {
  return vqmovn_high_s32(vqmovn_s32(low), high);
}

inline Floatx4 AddPairs(Floatx4 a, Floatx4 b) { return vpaddq_f32(a, b); }

inline Floatx4 Round(Floatx4 vector) { return vrndaq_f32(vector); }

}  // namespace simd
