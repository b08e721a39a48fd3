/*
 * Picks one power-of-two shift for a whole frame or spectrum. OR-ing the magnitudes gives a value
 * with the bit length of the largest, so the peak's size is found without a comparison.
 */
#include "speech/dorix/echo_canceller/spectrum_scaling.h"

#include <algorithm>

#include "speech/dorix/echo_canceller/complex_arithmetic.h"
#include "speech/dorix/math/fixed_math.h"

namespace dorix {
namespace {

constexpr int kSampleBits = 15;

}  // namespace

int ScaleFrameUp(int16_t* frame, int32_t size) {
  uint16_t bits = 0;
  for (int32_t i = 0; i < size; ++i) bits |= Magnitude(frame[i]);
  // A peak of 300 has 9 bits, so the frame moves up by 6 and peaks at 19200. The magnitude of
  // -32768 takes 16 bits, and the clamp leaves such a frame as it is.
  const int shift = std::max(kSampleBits - BitLength(bits), 0);
  // Written as a product, so that it stays in 16-bit lanes.
  const auto gain = static_cast<int16_t>(1 << shift);
  for (int32_t i = 0; i < size; ++i) frame[i] = WrappingMul(frame[i], gain);
  return shift;
}

int ShiftToFit16Bits(const Complex<int32_t>* spectrum, int32_t num_bins) {
  uint32_t bits = 0;
  for (int32_t k = 0; k < num_bins; ++k) bits |= MagnitudeBits(spectrum[k]);
  return BitLength(bits) - kSampleBits;
}

void ShiftSpectrum(const Complex<int32_t>* spectrum, int32_t num_bins, int shift,
                   Complex<int16_t>* out) {
  // At most one of the two shifts is not 0, so the loop needs no branch.
  const int left = std::max(-shift, 0);
  const int right = std::max(shift, 0);
  for (int32_t k = 0; k < num_bins; ++k) {
    out[k] = ComplexCast<int16_t>(spectrum[k] << left >> right);
  }
}

// The transform begins by folding each bin onto the one that mirrors it.
bool InverseFftMayOverflow(const InverseFftFixedState& state) {
  // In 64 bits, since a bin with both parts at -32768 has a norm of 2^31.
  const auto energy = [&](int32_t k) { return Norm(ComplexCast<int64_t>(state.input[k])); };
  const int32_t last = state.input_size - 1;
  for (int32_t k = 0; k <= last / 2; ++k) {
    // Two mirrored bins of magnitude 20000 sum to 800000000, below 2^30; two of 24000 reach
    // 1152000000 and are reported.
    if (energy(k) + energy(last - k) >= int64_t{1} << (2 * kSampleBits)) return true;
  }
  return false;
}

}  // namespace dorix
