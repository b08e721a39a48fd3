#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "speech/dorix/memory/log.h"

namespace dorix {

// Of every structure and array in an arena, and of loaded model bytes: one vector register.
inline constexpr size_t kDefaultAlignment = 16;

// The bytes from `offset` to the next multiple of `alignment`, which need not be a power of two.
constexpr size_t PaddingTo(size_t offset, size_t alignment) {
  const size_t remainder = offset % alignment;
  return remainder == 0 ? 0 : alignment - remainder;
}

// Paddings and alignments are constants of the calling code, so a bad one is a bug.
inline void CheckPowerOfTwo(uint16_t value) {
  if (value != 0 && (value & (value - 1)) == 0) return;
  LogError("Padding/Alignment %d value should be a power of 2.\n", value);
  std::abort();
}

}  // namespace dorix
