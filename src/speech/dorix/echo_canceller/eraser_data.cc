#include "speech/dorix/echo_canceller/eraser_data.h"

#include <cmath>

#include "base/arithmetic.h"
#include "speech/dorix/echo_canceller/cost_limits.h"
#include "speech/dorix/echo_canceller/lpc_eraser.h"
#include "speech/dorix/math/hann_window.h"
#include "speech/dorix/memory/log.h"

namespace dorix {
namespace {

bool DeriveFrame(const EchoCancellerParams* params, const EraserConfig* config, EraserData* data) {
  const int64_t millisamples = int64_t{params->sample_rate} * config->support_ms;
  if (!REQUIRE_TRUE(FitsInt32(millisamples))) return false;
  data->sample_step = std::lround(static_cast<float>(millisamples) * 0.5f / 1000.0f);
  data->frame_size = 2 * data->sample_step;
  data->num_bins = data->sample_step;
  data->fft_data.fft_size = FftSizeFor(data->frame_size);
  return REQUIRE_INT_LE(data->frame_size, kMaxEraserFrameSize);
}

bool CheckOriginalEraser(const EraserData* data) {
  // Smoothing needs a neighbour for each bin of a frame.
  const int32_t frame_size = data->num_bins;
  return REQUIRE_INT_GE(frame_size, 2) &&
         REQUIRE_INT_LE(data->frequency_smoothing_iterations, kMaxPassesPerSample);
}

CrossCorrelationData DeriveCrossCorrelation(const CrossCorrelationConfig& config) {
  const float factor = config.forgetting_factor;
  const auto factor_q9 = static_cast<uint16_t>(SaturateToInt32(factor * double{kForgettingOne}));
  return {config.max_lag,
          {factor, 1 - factor},
          {factor_q9, static_cast<uint16_t>(kForgettingOne - factor_q9)}};
}

// Only the float eraser can keep old predictors.
bool DeriveHistoryFrames(const EchoCancellerParams* params, int64_t history_ms,
                         const EraserData* eraser, SubbandEraserData* data) {
  data->prediction_coefficient_history_frames = 1;
  if (history_ms == 0 || eraser->eraser_data_type != kEraserDataTypeFloat) return true;
  if (!REQUIRE_TRUE(FitsInt32(history_ms * params->sample_rate))) return false;
  data->prediction_coefficient_history_frames =
      history_ms * params->sample_rate / 1000 / eraser->sample_step + 3;
  return REQUIRE_INT_LE(data->prediction_coefficient_history_frames, INT16_MAX);
}

bool DeriveSubbands(const EchoCancellerParams* params, const SubbandEraserConfig& config,
                    EraserData* eraser) {
  SubbandEraserData* const data = &eraser->additional_data.subband_eraser_data;
  data->cross_correlation_data = DeriveCrossCorrelation(config.cross_correlation_config);
  data->predictor_order = config.predictor_order;
  data->is_solvable = eraser->eraser_data_type == kEraserDataTypeFloat
                          ? config.predictor_order <= kMaxPredictorOrder
                          : config.predictor_order == kMaxPredictorOrder;
  data->update_rate = config.update_rate;
  data->threshold = static_cast<int16_t>(SaturateToInt32(config.threshold * 32767.0f));

  const int64_t num_lags = int64_t{config.cross_correlation_config.max_lag} + 1;
  return REQUIRE_INT_GE(eraser->sample_step, 1) && REQUIRE_INT_GE(num_lags, 1) &&
         REQUIRE_INT_LE(num_lags, kMaxPassesPerSample) &&
         REQUIRE_INT_GE(config.predictor_order, 1) &&
         (!data->is_solvable || REQUIRE_INT_LE(config.predictor_order, num_lags)) &&
         DeriveHistoryFrames(params, config.prediction_coefficient_history_ms, eraser, data) &&
         REQUIRE_INT_LE(LPCEraserStateBytes(eraser), kMaxSubbandBytes);
}

template <typename Weight>
bool WindowAlloc(const EraserData* data, Weight** window, MemoryArena* arena) {
  if (!MemoryArenaAllocArray(data->frame_size, window, arena)) return false;
  HannWindowInit(data->frame_size, *window, data->eraser_type == kEraserTypeLpc);
  return true;
}

bool DeriveKind(const EchoCancellerParams* params, const EraserConfig* config, EraserData* data,
                MemoryArena* arena) {
  if (config->eraser_type == kEraserTypeOriginal) return CheckOriginalEraser(data);
  const auto* const lpc_config = std::get_if<LPCEraserConfig>(&config->additional_config);
  return REQUIRE_TRUE(config->eraser_type == kEraserTypeLpc && lpc_config != nullptr) &&
         DeriveSubbands(params, lpc_config->subband_eraser_config, data) &&
         (config->eraser_data_type != kEraserDataTypeFloat ||
          WindowAlloc(data, &data->additional_data.window_float, arena));
}

}  // namespace

EraserData* EraserDataAlloc(const EchoCancellerParams* params, const EraserConfig* config,
                            EraserData* out, MemoryArena* arena) {
  EraserData* const data = MemoryArenaNew(out, arena);
  if (data == nullptr) return nullptr;
  data->eraser_type = config->eraser_type;
  data->eraser_data_type = config->eraser_data_type;
  data->frequency_smoothing_iterations = config->frequency_smoothing_iterations;
  const bool ok = REQUIRE_INT_LE(config->eraser_data_type, kEraserDataTypeFixed) &&
                  DeriveFrame(params, config, data) && DeriveKind(params, config, data, arena) &&
                  WindowAlloc(data, &data->window, arena);
  return ok ? data : nullptr;
}

}  // namespace dorix
