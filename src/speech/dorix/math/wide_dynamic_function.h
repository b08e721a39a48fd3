// A small table that stands for a smooth function over the whole range of uint32, by one parabola
// for each octave.

#pragma once

#include <cstdint>

#include "speech/dorix/math/fixed_math.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

// f(0) and f(1), then for each octave y0, a1 and a2 of y0 + a1 t + a2 t^2 and, but for the last, a
// spare entry.
inline constexpr int32_t kWideDynamicFunctionSize = 125;

// Only the low 16 bits of its result count.
using WideDynamicFunction = int32_t (*)(uint32_t x, const void* params);

// Builds the table in `out`, which holds `*size` entries, or in the arena when `out` is null, and
// sets `*size`. Fails when the function is too steep for 16-bit coefficients.
int16_t* WideDynamicFunctionAlloc(WideDynamicFunction function, const void* params, int16_t* out,
                                  int32_t* size, MemoryArena* arena);

// Where the coefficients lie for arguments of `bits` bits, at least 2.
constexpr int WideDynamicOctaveStart(int bits) { return 4 * bits - 6; }

inline int16_t WideDynamicFunctionEval(uint32_t x, const int16_t* table) {
  if (x <= 2) return table[x];
  const int bits = BitLength(x);
  const int16_t* const octave = table + WideDynamicOctaveStart(bits);
  const auto t_q10 = static_cast<int32_t>((x << (32 - bits) >> 21) & 1023);
  const int32_t slope_q5 = ((octave[2] * t_q10) >> 5) + octave[1] * 32;
  return static_cast<int16_t>(octave[0] + ((slope_q5 * t_q10 + 16384) >> 15));
}

}  // namespace dorix
