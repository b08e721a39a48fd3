/*
 * Sums bin energies into channels, takes the roots, and writes the result as 16-bit features,
 * either as logs or scaled. The 64-bit sums pass from FilterbankAccumulate to FilterbankMagnitudes
 * through the caller's work array.
 */
#include "speech/dorix/frontend/filterbank.h"

#include "base/arithmetic.h"
#include "speech/dorix/math/fixed_math.h"

namespace dorix {
namespace {

// The sum wraps.
uint32_t RoundingShiftRight(uint32_t value, int bits) {
  return (value + ((1U << bits) >> 1)) >> bits;
}

}  // namespace

void FilterbankAccumulate(const uint32_t* energy, const FilterbankData* data, uint64_t* work) {
  int32_t bin = data->start_index;
  uint64_t rising = 0;
  for (int32_t band = 0; band <= data->num_channels; ++band) {
    // A channel ends with the band after the one it rises in, so the rising sum is carried over
    // one turn. Band 0 completes no channel, and its falling sum lands in the spare element at
    // work[-1].
    uint64_t finished = rising;
    rising = 0;
    for (const int32_t end = bin + data->channel_widths[band]; bin < end; ++bin) {
      finished += uint64_t{energy[bin]} * data->weights[bin];
      rising += uint64_t{energy[bin]} * data->unweights[bin];
    }
    work[band - 1] = finished;
  }
}

void FilterbankMagnitudes(const FilterbankData* data, const uint64_t* work, int32_t input_shift,
                          uint32_t* signal) {
  const int32_t channels = data->num_channels;
  // The root turns Q12 weights into a factor of 64: an energy of 10000 at full weight gives 6400,
  // and an input shift of 2 leaves 1600.
  for (int32_t c = 0; c < channels; ++c) signal[c] = Isqrt64(work[c]) >> input_shift;
}

void FilterbankLogOutput(const FilterbankData* data, const uint32_t* signal, int16_t* out) {
  const int bits = data->input_correction_bits;
  for (int32_t c = 0; c < data->num_channels; ++c) {
    const uint32_t value = data->use_sqrt_correction_scale ? WrappingShiftLeft(signal[c], bits)
                                                           : RoundingShiftRight(signal[c], bits);
    // Zero has no logarithm and that of 1 is 0, so both give 0.
    out[c] = value < 2 ? 0 : SaturateToInt16(FixedLog(value, data->output_scale));
  }
}

void FilterbankScaleOutput(const FilterbankData* data, const uint32_t* signal, int16_t* out) {
  for (int32_t c = 0; c < data->num_channels; ++c) {
    out[c] = SaturateToInt16(data->use_sqrt_correction_scale
                                 ? signal[c]
                                 : RoundingShiftRight(WrappingMul(signal[c], data->output_scale),
                                                      data->input_correction_bits));
  }
}

}  // namespace dorix
