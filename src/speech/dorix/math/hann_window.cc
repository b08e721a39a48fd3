/*
 * Fills a caller's array with window weights, as floats or rounded to Q12; both overloads go
 * through one helper, so the formats differ only by the rounding.
 */
#include "speech/dorix/math/hann_window.h"

#include <cmath>

#include "speech/dorix/math/fixed_math.h"

namespace dorix {
namespace {

float HannWeight(int32_t i, int32_t size, bool square_root) {
  constexpr double kPi = 3.14159265358979323846;
  const double theta = static_cast<float>(2 * kPi / static_cast<float>(size));
  // For size 4 the angles are 45, 135, 225 and 315 degrees, which gives 0.146, 0.854, 0.854 and
  // 0.146.
  const auto weight = static_cast<float>(0.5 - 0.5 * std::cos(theta * (i + 0.5)));
  return square_root ? std::sqrt(weight) : weight;
}

}  // namespace

void HannWindowInit(int32_t size, float* out, bool square_root) {
  for (int32_t i = 0; i < size; ++i) out[i] = HannWeight(i, size, square_root);
}

void HannWindowInit(int32_t size, int16_t* out_q12, bool square_root) {
  for (int32_t i = 0; i < size; ++i) out_q12[i] = RoundToQ12(HannWeight(i, size, square_root));
}

}  // namespace dorix
