// The records that configure the audio frontend, as a model file holds them. Their values are not
// checked until FrontendDataAlloc.

#pragma once

#include <cstdint>

#include "speech/dorix/memory/byte_buffer.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

struct FilterbankConfig {
  uint32_t bits_NOT_USED = 12;
  int32_t channels = 0;
  float upper_band_limit = 0;  // Hz.
  float lower_band_limit = 0;
  int32_t output_scale = 0;
  uint32_t use_sqrt_correction_scale = 0;
};

struct SpectralSubtractionConfig {
  float smoothing = 0.04F;
  float min_signal_remaining = 0.05F;
  uint32_t clamping = 0;
  int16_t smoothing_bits = 0;
  float alternate_smoothing = 0;  // For odd channels, when above 0.
};

enum class PcanMode : uint32_t { kOff = 0, kFloat = 1, kTable = 2 };

// Per-channel gain normalisation: each channel is divided by a power of its noise level.
struct PcanAutoGainControlConfig {
  PcanMode mode = PcanMode::kOff;
  float strength = 0.95F;
  float offset = 0.001F;
  int16_t gain_bits = 21;
};

struct AutoGainControlConfig {
  uint32_t enabled = 0;
  float max_signal_gain = 30;
  float max_noise_gain = 10;
  int16_t max_snr = 10;
  float buffer_ms = 100;
  uint32_t ramp_step_ms = 10;
};

struct FrontendConfig {
  uint32_t frame_step_ms = 0;
  uint32_t frame_size_ms = 0;
  float window_preemp = 0;
  int32_t stacker_left_context = 0;
  int32_t stacker_right_context = 0;
  int32_t OBSOLETE_stacker_step = 3;
  FilterbankConfig filterbank_config;
  SpectralSubtractionConfig spectral_subtraction_config;
  AutoGainControlConfig auto_gain_control_config;
  uint32_t auto_scale_fft_input = 0;
  PcanAutoGainControlConfig pcan_auto_gain_control_config;
  uint32_t apply_log_to_filterbank_output = 1;
};

FrontendConfig* FrontendConfigRead(ByteBuffer* cursor, FrontendConfig* out, bool* ok,
                                   MemoryArena* arena);

}  // namespace dorix
