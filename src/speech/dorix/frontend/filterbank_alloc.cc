/*
 * Checks a filterbank's configuration and works out which bins each band covers and how each bin
 * is split between two neighbouring channels. LayOutBands walks the bins upwards once, carrying
 * its position from band to band, and FilterbankDataAlloc reserves the arrays that it fills.
 */
#include <cmath>

#include "base/arithmetic.h"
#include "speech/dorix/frontend/filterbank.h"
#include "speech/dorix/memory/log.h"

namespace dorix {
namespace {

// Far more than a spectrum has bins to fill, and few enough that every frame stays quick.
constexpr int32_t kMaxChannels = UINT16_MAX;

float Mel(float hz) { return static_cast<float>(1127 * std::log(1 + hz / 700.0)); }

bool HasSoundBandLimits(const FilterbankConfig& config) {
  const float lower = config.lower_band_limit;
  const float upper = config.upper_band_limit;
  // A NaN limit fails these comparisons too, and so is turned down.
  if (lower >= 0 && upper > lower && std::isfinite(upper)) return true;
  LogError("Filterbank band limits of %g to %g Hz are not a range.\n", lower, upper);
  return false;
}

// Gives each band the bins up to its upper edge. False once a band takes in the top bin.
bool LayOutBands(const FilterbankConfig& config, int32_t top_bin, float hz_per_bin,
                 FilterbankData* out) {
  const float mel_low = Mel(config.lower_band_limit);
  const float spacing = (Mel(config.upper_band_limit) - mel_low) / (config.channels + 1);
  // The added 1.5 keeps bin 0 out even when the lower limit is 0 Hz.
  out->start_index = SaturateToInt32(config.lower_band_limit / hz_per_bin + 1.5);

  int32_t bin = out->start_index;
  float lower_edge = mel_low;
  for (int32_t band = 0; band <= config.channels; ++band) {
    const float upper_edge = mel_low + spacing * (band + 1);
    for (; Mel(hz_per_bin * bin) <= upper_edge; ++bin) {
      if (bin >= top_bin) return false;
      // A bin a quarter of the way up its band in mel has a falling share of 0.75, which gives
      // weights of 3072 and 1024.
      const float falling = (upper_edge - Mel(hz_per_bin * bin)) / (upper_edge - lower_edge);
      out->weights[bin] = SaturateTo<uint16_t>(falling * 4096);
      out->unweights[bin] = SaturateTo<uint16_t>((1 - falling) * 4096);
      out->channel_widths[band] += 1;
    }
    lower_edge = upper_edge;
  }
  out->end_index = bin;
  return true;
}

}  // namespace

bool FilterbankDataAlloc(MemoryArena* arena, int32_t spectrum_size, int32_t sample_rate,
                         const FilterbankConfig* config, FilterbankData* out) {
  out->num_channels = config->channels;
  // The channel count is checked before channels + 1 sizes an array.
  if (!REQUIRE_INT_GE(config->channels, 1) || !REQUIRE_INT_LE(config->channels, kMaxChannels) ||
      !HasSoundBandLimits(*config) ||
      !MemoryArenaAllocArray(config->channels + 1, &out->channel_widths, arena) ||
      !MemoryArenaAllocArray(spectrum_size, &out->weights, arena) ||
      !MemoryArenaAllocArray(spectrum_size, &out->unweights, arena)) {
    return false;
  }
  const double top_hz = 0.5 * sample_rate;
  const int32_t top_bin = spectrum_size - 1;
  const auto hz_per_bin = static_cast<float>(top_hz / top_bin);
  // The lower limit needs its own test: a narrow range above the spectrum may hold no bin at all,
  // and LayOutBands fails only on a bin that it visits.
  if (config->lower_band_limit < top_hz && LayOutBands(*config, top_bin, hz_per_bin, out)) {
    return true;
  }
  LogError("Filterbank end_index is above spectrum size.\n");
  return false;
}

}  // namespace dorix
