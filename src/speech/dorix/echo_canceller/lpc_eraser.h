// The LPC eraser: treats each bin as a signal that goes on from frame to frame, a subband, and
// subtracts the echo that a short linear predictor finds in it from the reference's subband.
//
// Scalar is that of the transforms, float or int16_t.

#pragma once

#include <cstdint>

#include "speech/dorix/echo_canceller/correlation.h"
#include "speech/dorix/echo_canceller/eraser_data.h"
#include "speech/dorix/echo_canceller/frame_spectra.h"
#include "speech/dorix/echo_canceller/predictor.h"

namespace dorix {

template <typename Value>
struct SubbandEraserState {
  Taps<Value> past_reference_stft_coefficients{};
  uint32_t update_counter = 1;
  // The oldest predictor: the one in use, and the next to be replaced.
  int32_t prediction_coefficient_history_head = 0;
};

template <typename Scalar>
struct LPCEraserState {
  SubbandEraserState<Wide<Scalar>>* subband_eraser_states = nullptr;
  // Each of these holds those of one subband after another.
  CorrelationLag<Wide<Scalar>>* lags = nullptr;
  Predictor<Wide<Scalar>>* prediction_coefficient_history = nullptr;
};

// The state must be reset before it is used.
template <typename Scalar>
bool LPCEraserStateAlloc(const EraserData* data, LPCEraserState<Scalar>* state, MemoryArena* arena);

template <typename Scalar>
void LPCEraserStateReset(const EraserData* data, LPCEraserState<Scalar>* state);

template <typename Scalar>
void LPCEraserProcess(const EraserData* data, LPCEraserState<Scalar>* state,
                      FrameSpectra<Scalar> spectra);

}  // namespace dorix
