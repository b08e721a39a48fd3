// Keeps a running estimate of each channel's noise, and takes it out of the signal.

#pragma once

#include <cstdint>

#include "speech/dorix/frontend/frontend_config.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

// In place of `smoothing_bits`.
inline constexpr uint16_t kSpectralSubtractionOff = 0xFFFF;

// Fractions are Q14.
struct SpectralSubtractionData {
  uint32_t smoothing = 0;
  uint32_t one_minus_smoothing = 0;
  uint32_t min_signal_remaining = 0;
  bool clamping = false;
  uint16_t smoothing_bits = kSpectralSubtractionOff;  // The estimate's fractional bits.
  uint32_t alternate_smoothing = 0;                   // For odd channels.
  uint32_t alternate_one_minus_smoothing = 0;
};

struct SpectralSubtractionState {
  int32_t num_channels = 0;  // None when subtraction is off.
  uint32_t* noise_estimate = nullptr;
};

SpectralSubtractionData SpectralSubtractionDataFrom(const SpectralSubtractionConfig& config);

bool SpectralSubtractionStateAlloc(const SpectralSubtractionData* data, int32_t num_channels,
                                   SpectralSubtractionState* out, MemoryArena* arena);

void SpectralSubtractionStateReset(SpectralSubtractionState* state);

void SpectralSubtractionApply(const SpectralSubtractionData* data, SpectralSubtractionState* state,
                              uint32_t* signal);

}  // namespace dorix
