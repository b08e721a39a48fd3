// Per-channel gain normalisation: divides each channel by a power of its noise estimate, and then
// suppresses what stays near the noise.

#pragma once

#include <cstdint>

#include "speech/dorix/frontend/filterbank.h"
#include "speech/dorix/frontend/frontend_config.h"
#include "speech/dorix/frontend/spectral_subtraction.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

struct PcanAutoGainControlData {
  PcanMode mode = PcanMode::kOff;
  // In float mode.
  float strength = 0;
  float offset = 0;
  float noise_scale = 0;  // Brings a noise estimate to the corrected signal's units.
  // In table mode.
  int32_t gain_lut_size = 0;
  const int16_t* gain_lut = nullptr;
  int32_t snr_shift = 0;
};

// `smoothing_bits` is the noise estimate's, `input_correction_bits` the filterbank's. Fails when
// the gain curve is too steep for a table; an unknown mode is held to that too, and then does
// nothing.
bool PcanAutoGainControlDataAlloc(const PcanAutoGainControlConfig* config, int32_t smoothing_bits,
                                  int32_t input_correction_bits, PcanAutoGainControlData* out,
                                  MemoryArena* arena);

void PcanAutoGainControlApply(const PcanAutoGainControlData* data, const FilterbankData* filterbank,
                              const SpectralSubtractionState* noise, uint32_t* signal);

}  // namespace dorix
