// What the frontend derives from its configuration, and what it keeps for one audio stream.

#pragma once

#include <cstdint>

#include "speech/dorix/frontend/auto_gain_control.h"
#include "speech/dorix/frontend/filterbank.h"
#include "speech/dorix/frontend/frontend_config.h"
#include "speech/dorix/frontend/pcan_auto_gain_control.h"
#include "speech/dorix/frontend/spectral_subtraction.h"
#include "speech/dorix/math/circular_buffer.h"
#include "speech/dorix/math/fft.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

inline constexpr uint32_t kSignalPowerHistoryMs = 2000;

struct FrontendParams {
  uint32_t sample_rate = 0;
};

struct FrontendData {
  int32_t frame_size = 0;  // Samples.
  int32_t frame_step = 0;
  FftFixedData fft_data;
  int32_t stacker_left_context = 0;  // Frames.
  int32_t stacker_right_context = 0;
  int32_t OBSOLETE_stacker_step = 0;
  int32_t stacker_out_frame_size = 0;  // The values of one stacked window.
  int16_t* window = nullptr;           // Q12, like the two coefficients.
  int16_t window_preemp = 0;
  int16_t window_one_minus_preemp = 0;
  FilterbankData filterbank_data;
  SpectralSubtractionData spectral_subtraction_data;
  AutoGainControlData auto_gain_control_data;
  uint32_t frame_step_ms = 0;
  bool auto_scale_fft_input = false;
  PcanAutoGainControlData pcan_auto_gain_control_data;
  bool apply_log_to_filterbank_output = false;
};

struct FrontendState {
  CircularBufferInt16 framer_cb;  // Mirrored, so that a frame is one run of samples.
  FftFixedState fft_state;
  // The frame in hand: the power of each bin, then the power and the magnitude of each channel.
  uint32_t* energy_buffer = nullptr;
  uint64_t* filterbank_work = nullptr;
  uint32_t* signal = nullptr;
  CircularBufferInt16 stacker_cb;  // Whole feature frames; a window starts at the read index.
  bool stacker_has_first_frame = false;
  int64_t stacker_extend_count = 0;  // The frames by which the window has moved on.
  SpectralSubtractionState spectral_subtraction_state;
  AutoGainControlState auto_gain_control_state;
  CircularBufferUint32 signal_power_cb;  // The mean square of each frame step's samples.
};

// An override that leaves the configuration's own context.
inline constexpr int32_t kConfiguredContext = -1;

// Fails for a configuration that cannot be run at this sample rate (docs/formats.md).
FrontendData* FrontendDataAlloc(const FrontendConfig* config, const FrontendParams* params,
                                int32_t left_context_override, int32_t right_context_override,
                                FrontendData* out, MemoryArena* arena);

// The stacker keeps `history_frames` behind its window, for a rewind. Fails when that is negative.
FrontendState* FrontendStateAlloc(int32_t history_frames, const FrontendData* data,
                                  FrontendState* out, MemoryArena* arena);

void FrontendStateReset(FrontendState* state);

}  // namespace dorix
