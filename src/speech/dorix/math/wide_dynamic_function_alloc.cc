/*
 * Samples a function at the start, middle and end of each octave and stores the parabola through
 * them where WideDynamicFunctionEval looks for it.
 */
#include "speech/dorix/math/wide_dynamic_function.h"
#include "speech/dorix/memory/log.h"

namespace dorix {
namespace {

constexpr int32_t kint16min = INT16_MIN;
constexpr int32_t kint16max = INT16_MAX;

// The parabola through the values at the start, the middle and the end of an octave.
bool FitOctave(int16_t y0, int16_t y1, int16_t y2, int16_t* octave) {
  // With t going from 0 to 1, y1 is y0 + a1/2 + a2/4 and y2 is y0 + a1 + a2. The values 0, 1 and 4
  // give a1 = 0 and a2 = 4.
  const int32_t a1 = 4 * (y1 - y0) - (y2 - y0);
  const int32_t a2 = 2 * (y2 - y0) - 4 * (y1 - y0);
  octave[0] = y0;
  octave[1] = static_cast<int16_t>(a1);
  octave[2] = static_cast<int16_t>(a2);
  // Tests the 32-bit values, as the stored ones are already narrowed; the octave is usable only if
  // this holds.
  return REQUIRE_INT_GE(a1, kint16min) && REQUIRE_INT_LE(a1, kint16max) &&
         REQUIRE_INT_GE(a2, kint16min) && REQUIRE_INT_LE(a2, kint16max);
}

}  // namespace

int16_t* WideDynamicFunctionAlloc(WideDynamicFunction function, const void* params, int16_t* out,
                                  int32_t* size, MemoryArena* arena) {
  const bool has_room = out != nullptr
                            ? *size >= kWideDynamicFunctionSize
                            : MemoryArenaAllocArray(kWideDynamicFunctionSize, &out, arena);
  if (!has_room) return nullptr;

  // Takes 64 bits because the last octave ends at 2^32, one beyond uint32.
  const auto f = [&](uint64_t x) {
    return static_cast<int16_t>(function(SaturateTo<uint32_t>(x), params));
  };
  out[0] = f(0);
  out[1] = f(1);
  for (int bits = 2; bits <= 32; ++bits) {
    const uint64_t x0 = uint64_t{1} << (bits - 1);
    int16_t* const octave = out + WideDynamicOctaveStart(bits);
    if (!FitOctave(f(x0), f(x0 + x0 / 2), f(2 * x0), octave)) return nullptr;
  }
  *size = kWideDynamicFunctionSize;
  return out;
}

}  // namespace dorix
