// Block floating point: a block of integers that shares one exponent.

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "speech/dorix/math/fixed_math.h"

namespace dorix {

// Shifts the block right until every value fits a signed integer of `target_bits`, at least 2, and
// returns the shift. The lowest value of T, whose magnitude T cannot hold, has no say in it.
template <typename T>
int32_t NormalizeBlock(T* values, size_t n, uint32_t target_bits) {
  // Blocks are a few values, which stay in registers when the loops are unrolled.
  T bits = 0;
#pragma GCC unroll 8
  for (size_t i = 0; i < n; ++i) bits |= Magnitude(values[i]);
  bits &= std::numeric_limits<T>::max();
  const int shift = std::max<int>(static_cast<int8_t>(BitLength(bits) + 1 - target_bits), 0);
#pragma GCC unroll 8
  for (size_t i = 0; i < n; ++i) values[i] >>= shift;
  return shift;
}

inline constexpr auto& NormalizeBlockInt32 = NormalizeBlock<int32_t>;
inline constexpr auto& NormalizeBlockInt64 = NormalizeBlock<int64_t>;

}  // namespace dorix
