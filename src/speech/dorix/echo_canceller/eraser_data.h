// The constants of the eraser (eraser.h).

#pragma once

#include <cstdint>

#include "speech/dorix/echo_canceller/config.h"
#include "speech/dorix/echo_canceller/correlation.h"
#include "speech/dorix/echo_canceller/params.h"
#include "speech/dorix/math/fft.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

inline constexpr int kWindowBits = 12;

struct SubbandEraserData {
  CrossCorrelationData cross_correlation_data;
  uint16_t predictor_order = 0;
  bool is_solvable = false;  // With an order that has no solver, no echo is ever predicted.
  uint32_t update_rate = 0;
  int16_t threshold = 0;  // Q15.
  int32_t prediction_coefficient_history_frames = 1;
};

struct LPCEraserData {
  float* window_float = nullptr;  // The synthesis window of the float eraser.
  SubbandEraserData subband_eraser_data;
};

struct EraserData {
  EraserType eraser_type = kEraserTypeOriginal;
  EraserDataType eraser_data_type = kEraserDataTypeFloat;
  int32_t frequency_smoothing_iterations = 0;
  int32_t sample_step = 0;
  int32_t frame_size = 0;  // Two steps.
  int32_t num_bins = 0;    // Those that are erased. Any above them are dropped.
  // Q12. The LPC eraser applies its window both before and after the transforms, so it has the
  // square root of the original eraser's.
  int16_t* window = nullptr;
  FftData fft_data;
  LPCEraserData additional_data;
};

// The sample rate must be positive.
EraserData* EraserDataAlloc(const EchoCancellerParams* params, const EraserConfig* config,
                            EraserData* out, MemoryArena* arena);

// A sample times a weight of the window.
inline int16_t ApplyWindow(int16_t weight, int16_t sample) {
  return static_cast<int16_t>((weight * sample) >> kWindowBits);
}

}  // namespace dorix
