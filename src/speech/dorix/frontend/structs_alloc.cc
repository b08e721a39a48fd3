#include <cstdlib>

#include "base/arithmetic.h"
#include "base/cost_limits.h"
#include "speech/dorix/frontend/frontend.h"
#include "speech/dorix/frontend/structs.h"
#include "speech/dorix/math/fixed_math.h"
#include "speech/dorix/math/hann_window.h"
#include "speech/dorix/memory/log.h"

namespace dorix {
namespace {

constexpr int64_t kMaxStackerValues = kMaxObjectBytes / sizeof(int16_t);

// The product wraps, so no frame exceeds 2^32 / 1000 samples.
int32_t MsToSamples(uint32_t ms, uint32_t sample_rate) {
  return SaturateToInt32(static_cast<float>(WrappingMul(sample_rate, ms)) * 0.001F + 0.5F);
}

// A frame whose window and FFT alone would take more than a second's work is refused before they
// take their memory. Its owner counts the whole frame once the rest is built.
bool InitFraming(const FrontendConfig& config, uint32_t sample_rate, FrontendData* data) {
  data->frame_size = MsToSamples(config.frame_size_ms, sample_rate);
  data->frame_step = MsToSamples(config.frame_step_ms, sample_rate);
  data->frame_step_ms = config.frame_step_ms;
  return REQUIRE_INT_GT(data->frame_step, 0) && REQUIRE_INT_GT(data->frame_size, 1) &&
         REQUIRE_INT_LE(data->frame_step, data->frame_size) &&
         REQUIRE_INT_LE(data->frame_step_ms, kSignalPowerHistoryMs) &&
         REQUIRE_INT_LE(sample_rate, INT32_MAX) &&
         REQUIRE_INT_LE(
             OperationsOver(sample_rate, data->frame_step, FrontendFrameOperations(data)),
             kMaxOperationsPerSecond);
}

void PreemphasisInit(int16_t* preemp, int16_t* one_minus_preemp, float coefficient) {
  *preemp = RoundToQ12(coefficient);
  *one_minus_preemp = RoundToQ12(1 - coefficient);
}

bool InitSpectrum(const FrontendConfig& config, FrontendData* data, MemoryArena* arena) {
  if (!MemoryArenaAllocArray(data->frame_size, &data->window, arena)) return false;
  HannWindowInit(data->frame_size, data->window, false);
  PreemphasisInit(&data->window_preemp, &data->window_one_minus_preemp, config.window_preemp);
  data->auto_scale_fft_input = config.auto_scale_fft_input != 0;
  return FftFixedDataAlloc(FftSizeFor(data->frame_size), &data->fft_data, arena) != nullptr;
}

bool InitFilterbank(const FilterbankConfig& config, int32_t sample_rate, FrontendData* data,
                    MemoryArena* arena) {
  const int32_t fft_size = data->fft_data.fft_size;
  const int fft_bits = BitLength(fft_size) - 1;
  FilterbankData& filterbank = data->filterbank_data;
  filterbank.output_scale = config.output_scale;
  filterbank.use_sqrt_correction_scale = config.use_sqrt_correction_scale != 0;
  // The FFT divides by its size, and Q12 weights leave a factor of 2^6 after the square root.
  filterbank.input_correction_bits =
      filterbank.use_sqrt_correction_scale ? fft_bits - 6 : std::abs(fft_bits - 12);
  return FilterbankDataAlloc(arena, fft_size / 2 + 1, sample_rate, &config, &filterbank);
}

bool InitStacker(int32_t left_context, int32_t right_context, int32_t stacker_step,
                 FrontendData* data) {
  const int64_t window_frames = int64_t{left_context} + right_context + 1;
  const int64_t window_values = window_frames * data->filterbank_data.num_channels;
  data->stacker_left_context = left_context;
  data->stacker_right_context = right_context;
  data->OBSOLETE_stacker_step = stacker_step;
  data->stacker_out_frame_size = SaturateToInt32(window_values);
  return REQUIRE_INT_GE(left_context, 0) && REQUIRE_INT_GE(right_context, 0) &&
         REQUIRE_INT_GE(stacker_step, 1) && REQUIRE_INT_LE(stacker_step, window_frames) &&
         REQUIRE_INT_LE(window_values, kMaxStackerValues);
}

bool InitNoiseHandling(const FrontendConfig& config, FrontendData* data, MemoryArena* arena) {
  const SpectralSubtractionConfig& subtraction = config.spectral_subtraction_config;
  const PcanAutoGainControlConfig& pcan = config.pcan_auto_gain_control_config;
  // Gain normalisation needs the noise estimate even when nothing is to be subtracted.
  if (subtraction.min_signal_remaining != 1 || pcan.mode != PcanMode::kOff) {
    data->spectral_subtraction_data = SpectralSubtractionDataFrom(subtraction);
  }
  return PcanAutoGainControlDataAlloc(&pcan, data->spectral_subtraction_data.smoothing_bits,
                                      data->filterbank_data.input_correction_bits,
                                      &data->pcan_auto_gain_control_data, arena);
}

int32_t Overridden(int32_t configured, int32_t override_value) {
  return override_value >= 0 ? override_value : configured;
}

}  // namespace

FrontendData* FrontendDataAlloc(const FrontendConfig* config, const FrontendParams* params,
                                int32_t left_context_override, int32_t right_context_override,
                                FrontendData* out, MemoryArena* arena) {
  FrontendData* const data = MemoryArenaNew(out, arena);
  if (data == nullptr) return nullptr;
  data->apply_log_to_filterbank_output = config->apply_log_to_filterbank_output != 0;
  const bool ok = InitFraming(*config, params->sample_rate, data) &&
                  InitSpectrum(*config, data, arena) &&
                  InitFilterbank(config->filterbank_config, params->sample_rate, data, arena) &&
                  InitStacker(Overridden(config->stacker_left_context, left_context_override),
                              Overridden(config->stacker_right_context, right_context_override),
                              config->OBSOLETE_stacker_step, data) &&
                  AutoGainControlDataInit(&config->auto_gain_control_config, params->sample_rate,
                                          &data->auto_gain_control_data) &&
                  InitNoiseHandling(*config, data, arena);
  return ok ? data : nullptr;
}

FrontendState* FrontendStateAlloc(int32_t history_frames, const FrontendData* data,
                                  FrontendState* out, MemoryArena* arena) {
  FrontendState* const state = MemoryArenaNew(out, arena);
  if (state == nullptr || !REQUIRE_INT_GE(history_frames, 0)) return nullptr;
  const int32_t channels = data->filterbank_data.num_channels;
  const bool ok =
      CircularBufferInt16Alloc(RoundUp(data->frame_size, data->frame_step), RingLayout::kMirrored,
                               &state->framer_cb, arena) &&
      CircularBufferInt16Alloc(data->stacker_out_frame_size + int64_t{channels} * history_frames,
                               RingLayout::kPlain, &state->stacker_cb, arena) &&
      CircularBufferUint32Alloc(kSignalPowerHistoryMs / data->frame_step_ms, RingLayout::kPlain,
                                &state->signal_power_cb, arena) &&
      FftFixedStateAlloc(&data->fft_data, &state->fft_state, arena) != nullptr &&
      MemoryArenaAllocArray(state->fft_state.output_size, &state->energy_buffer, arena) &&
      MemoryArenaAllocArray(channels, &state->filterbank_work, arena, {/*preceding=*/1}) &&
      MemoryArenaAllocArray(channels, &state->signal, arena) &&
      SpectralSubtractionStateAlloc(&data->spectral_subtraction_data, channels,
                                    &state->spectral_subtraction_state, arena) &&
      AutoGainControlStateAlloc(&data->auto_gain_control_data, &state->auto_gain_control_state,
                                arena) != nullptr;
  return ok ? state : nullptr;
}

void FrontendStateReset(FrontendState* state) {
  CircularBufferInt16Reset(&state->framer_cb);
  CircularBufferInt16Reset(&state->stacker_cb);
  CircularBufferUint32Reset(&state->signal_power_cb);
  FftFixedStateReset(&state->fft_state);
  state->stacker_has_first_frame = false;
  state->stacker_extend_count = 0;
  SpectralSubtractionStateReset(&state->spectral_subtraction_state);
  AutoGainControlStateReset(&state->auto_gain_control_state);
}

}  // namespace dorix
