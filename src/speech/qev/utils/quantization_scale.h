// What a range of real values means for the bytes that stand for them.

#pragma once

#include <cmath>
#include <cstdint>

#include "base/arithmetic.h"
#include "speech/qev/utils/matrix_view.h"

namespace qev {

// An unsigned byte q stands for (q + offset) / scale.
struct AsymmetricScale {
  explicit AsymmetricScale(ValueRange range)
      : width(range.max - range.min == 0 ? -0.1f : range.max - range.min),
        scale(255 / width),
        rounded_min(std::round(scale * range.min)) {}

  // A narrow range far from zero takes more than 32 bits.
  int64_t offset() const { return SaturateTo<int64_t>(rounded_min); }

  float width;  // Never 0, so that a constant vector has a finite scale.
  float scale;
  float rounded_min;
};

// A signed byte q stands for q * magnitude / 127.
inline float SymmetricMagnitude(ValueRange range) {
  return std::abs(range.min) < std::abs(range.max) ? std::abs(range.max) : std::abs(range.min);
}

inline float SymmetricScale(ValueRange range) { return 127 / SymmetricMagnitude(range); }

}  // namespace qev
