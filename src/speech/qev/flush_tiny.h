// The rule that keeps the engine's float products and their sums off the slow path that many
// processors take for subnormal values: where a float enters a product, a magnitude below 2^-51
// counts as 0.
//
// Two factors of at least 2^-51 give a product of at least 2^-102. Every float that large is a
// multiple of 2^-125, and so is every sum of such products and of other values of at least 2^-51,
// such as biases. Such a sum is exactly 0 or at least 2^-125, never subnormal.

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qev {

inline constexpr float kSmallestFactor = 0x1p-51F;

// The rule looks at the bits, so that no float operation touches the value that it replaces.
inline constexpr uint32_t kMagnitudeBits = 0x7FFFFFFF;
inline constexpr uint32_t kSmallestFactorBits = (127 - 51) << 23;  // Of kSmallestFactor.

// The value, or +0 if its magnitude is below kSmallestFactor. NaNs and infinities stay.
inline float FlushTiny(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  return (bits & kMagnitudeBits) < kSmallestFactorBits ? 0.0F : value;
}

// In place, for values that are read once, as a description's are.
inline void FlushTiny(float* values, size_t count) {
  for (size_t i = 0; i < count; ++i) values[i] = FlushTiny(values[i]);
}

}  // namespace qev
