/*
 * Turns the configured support and sample rate into the sizes, weights and windows that the eraser
 * reads for each frame. The path runs from the frame sizes, through the checks and constants of
 * the chosen eraser kind, to the windows, and the later steps read fields that the earlier ones
 * set. A failed check or allocation stops the chain and comes out as a null pointer, with the
 * structure perhaps half filled.
 */
#include "speech/dorix/echo_canceller/eraser_data.h"

#include <cmath>

#include "base/arithmetic.h"
#include "speech/dorix/echo_canceller/predictor.h"
#include "speech/dorix/math/hann_window.h"
#include "speech/dorix/memory/log.h"

namespace dorix {
namespace {

bool DeriveFrame(const EchoCancellerParams* params, const EraserConfig* config, EraserData* data) {
  // The product is in thousandths of a sample. At 16000 Hz and 25 ms it is 400000, so the step is
  // 200, the frame 400 and the bins 200. Doubling the rounded step, instead of rounding the frame
  // by itself, keeps the frame even, as an overlap by half needs.
  const int64_t millisamples = int64_t{params->sample_rate} * config->support_ms;
  if (!REQUIRE_TRUE(FitsInt32(millisamples))) return false;
  data->sample_step = std::lround(static_cast<float>(millisamples) * 0.5f / 1000.0f);
  data->frame_size = 2 * data->sample_step;
  data->num_bins = data->sample_step;
  data->fft_data.fft_size = FftSizeFor(data->frame_size);
  return true;
}

bool CheckOriginalEraser(const EraserData* data) {
  // Smoothing needs a neighbour for each bin of a frame.
  const int32_t frame_size = data->num_bins;
  // With a single bin, the end formulas of Smooth would read in[1] and in[-1], outside the arrays.
  return REQUIRE_INT_GE(frame_size, 2);
}

CrossCorrelationData* CrossCorrelationDataAlloc(const CrossCorrelationConfig* config,
                                                CrossCorrelationData* out, MemoryArena* arena) {
  CrossCorrelationData* const data = MemoryArenaNew(out, arena);
  if (data == nullptr || !REQUIRE_INT_GE(config->max_lag, 0)) return nullptr;
  const float factor = config->forgetting_factor;
  // The second weight is what the first leaves of kForgettingOne, not a conversion of its own, so
  // that the pair adds up to exactly one.
  const auto factor_q9 = static_cast<uint16_t>(SaturateToInt32(factor * double{kForgettingOne}));
  data->max_lag = config->max_lag;
  data->forgetting_float = {factor, 1 - factor};
  data->forgetting_fixed = {factor_q9, static_cast<uint16_t>(kForgettingOne - factor_q9)};
  return data;
}

bool DeriveHistoryFrames(int64_t history_ms, int32_t sample_step, int32_t sample_rate,
                         SubbandEraserData* data) {
  // Zero keeps the default of one slot. Otherwise 500 ms at 16000 Hz with a step of 128 gives 8000
  // / 128 = 62 whole frames, plus 3, so 65 slots.
  if (history_ms == 0) return true;
  if (!REQUIRE_TRUE(FitsInt32(history_ms * sample_rate))) return false;
  data->prediction_coefficient_history_frames = history_ms * sample_rate / 1000 / sample_step + 3;
  return REQUIRE_INT_LE(data->prediction_coefficient_history_frames, INT16_MAX);
}

SubbandEraserData* SubbandEraserDataAlloc(const SubbandEraserConfig* config, int32_t sample_step,
                                          int32_t sample_rate, EraserDataType data_type,
                                          SubbandEraserData* out, MemoryArena* arena) {
  SubbandEraserData* const data = MemoryArenaNew(out, arena);
  if (data == nullptr ||
      CrossCorrelationDataAlloc(&config->cross_correlation_config, &data->cross_correlation_data,
                                arena) == nullptr) {
    return nullptr;
  }
  const bool is_float = data_type == kEraserDataTypeFloat;
  const uint16_t order = config->predictor_order;
  data->predictor_order = order;
  // The fixed-point solver handles three equations and no other number, whereas the float one has
  // a formula for each order up to three.
  data->is_solvable = is_float ? order <= kMaxPredictorOrder : order == kMaxPredictorOrder;
  data->update_rate = config->update_rate;
  data->threshold = static_cast<int16_t>(SaturateToInt32(config->threshold * 32767.0f));

  const int64_t num_lags = int64_t{data->cross_correlation_data.max_lag} + 1;
  // Only the float eraser can keep old predictors.
  const int64_t history_ms = is_float ? config->prediction_coefficient_history_ms : 0;
  // DeriveHistoryFrames divides by the step, so the step must be checked first. A solver reads as
  // many lags as it has equations, so a solvable order may not exceed the lags that are kept.
  const bool ok = REQUIRE_INT_GE(sample_step, 1) && REQUIRE_INT_GE(order, 1) &&
                  (!data->is_solvable || REQUIRE_INT_LE(order, num_lags)) &&
                  DeriveHistoryFrames(history_ms, sample_step, sample_rate, data);
  return ok ? data : nullptr;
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
  // Null when the variant holds another alternative, so an LPC type that comes with other settings
  // is refused. The float synthesis window is made for float data alone, as the fixed-point path
  // uses the integer window twice.
  const auto* const lpc_config = std::get_if<LPCEraserConfig>(&config->additional_config);
  return REQUIRE_TRUE(config->eraser_type == kEraserTypeLpc && lpc_config != nullptr) &&
         SubbandEraserDataAlloc(&lpc_config->subband_eraser_config, data->sample_step,
                                params->sample_rate, config->eraser_data_type,
                                &data->additional_data.subband_eraser_data, arena) != nullptr &&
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
