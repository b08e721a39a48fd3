#include "speech/dorix/frontend/spectral_subtraction.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"

namespace dorix {
namespace {

constexpr int kFractionBits = 14;
constexpr float kOne = 1 << kFractionBits;

uint32_t ToQ14(float value) { return SaturateTo<uint32_t>(value * kOne); }

// Rounded up, so that a weight and its complement add up to one.
uint32_t ComplementToQ14(float value) {
  return SaturateTo<uint32_t>(std::ceil((1 - value) * kOne));
}

}  // namespace

SpectralSubtractionData SpectralSubtractionDataFrom(const SpectralSubtractionConfig& config) {
  const float alternate =
      config.alternate_smoothing > 0 ? config.alternate_smoothing : config.smoothing;
  SpectralSubtractionData data;
  data.smoothing = ToQ14(config.smoothing);
  data.one_minus_smoothing = ComplementToQ14(config.smoothing);
  data.min_signal_remaining = ToQ14(config.min_signal_remaining);
  data.clamping = config.clamping != 0;
  data.smoothing_bits = config.smoothing_bits;
  data.alternate_smoothing = ToQ14(alternate);
  data.alternate_one_minus_smoothing = ComplementToQ14(alternate);
  return data;
}

bool SpectralSubtractionStateAlloc(const SpectralSubtractionData* data, int32_t num_channels,
                                   SpectralSubtractionState* out, MemoryArena* arena) {
  out->num_channels = data->smoothing_bits == kSpectralSubtractionOff ? 0 : num_channels;
  return MemoryArenaAllocArray(out->num_channels, &out->noise_estimate, arena);
}

void SpectralSubtractionStateReset(SpectralSubtractionState* state) {
  std::fill_n(state->noise_estimate, state->num_channels, 0);
}

void SpectralSubtractionApply(const SpectralSubtractionData* data, SpectralSubtractionState* state,
                              uint32_t* signal) {
  for (int32_t c = 0; c < state->num_channels; ++c) {
    const bool odd = c % 2 != 0;
    const uint64_t new_weight = odd ? data->alternate_smoothing : data->smoothing;
    const uint64_t old_weight =
        odd ? data->alternate_one_minus_smoothing : data->one_minus_smoothing;

    const uint32_t scaled = WrappingShiftLeft(signal[c], data->smoothing_bits);
    const auto estimate = static_cast<uint32_t>(
        (scaled * new_weight + state->noise_estimate[c] * old_weight) >> kFractionBits);
    const uint32_t noise = std::min(estimate, scaled);
    state->noise_estimate[c] = data->clamping ? noise : estimate;

    const auto floor =
        static_cast<uint32_t>((uint64_t{data->min_signal_remaining} * signal[c]) >> kFractionBits);
    signal[c] = std::max(WrappingShiftRight(scaled - noise, data->smoothing_bits), floor);
  }
}

}  // namespace dorix
