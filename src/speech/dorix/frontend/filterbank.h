// Sums a power spectrum into triangular channels that are evenly spaced on the mel scale.
//
// The bins are cut into bands, one more than there are channels: channel c rises over band c and
// falls over band c + 1. So each bin has two weights, and is read once.

#pragma once

#include <cstdint>

#include "speech/dorix/frontend/frontend_config.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

struct FilterbankData {
  int32_t num_channels = 0;
  int32_t* channel_widths = nullptr;  // The bins of each band, which may be none.
  // The falling and the rising slope by bin, in Q12.
  // They are as wide as an energy, which multiplies fastest.
  uint32_t* weights = nullptr;
  uint32_t* unweights = nullptr;
  int32_t start_index = 0;  // The bands follow one another from this bin on.
  int32_t end_index = 0;
  int32_t output_scale = 0;
  int32_t input_correction_bits = 0;  // Makes up for the FFT's size.
  bool use_sqrt_correction_scale = false;
};

// Lays out the bands and their weights; the last three members are the caller's to set. Fails for a
// channel count or band limits that make no sense, or that reach the top of the spectrum.
bool FilterbankDataAlloc(MemoryArena* arena, int32_t spectrum_size, int32_t sample_rate,
                         const FilterbankConfig* config, FilterbankData* out);

// Writes each channel's power to `work`, which needs a spare element before its first.
void FilterbankAccumulate(const uint32_t* energy, const FilterbankData* data, uint64_t* work);

// Turns the powers into magnitudes, and undoes a scaling of the samples by `input_shift` bits.
void FilterbankMagnitudes(const FilterbankData* data, const uint64_t* work, int32_t input_shift,
                          uint32_t* signal);

// The two forms of a feature: the scaled natural log of a magnitude, and the magnitude itself.
void FilterbankLogOutput(const FilterbankData* data, const uint32_t* signal, int16_t* out);
void FilterbankScaleOutput(const FilterbankData* data, const uint32_t* signal, int16_t* out);

}  // namespace dorix
