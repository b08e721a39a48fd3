/*
 * Runs a small adaptive filter in each frequency bin, with its own correlations, past references
 * and ring of predictors. In each frame a bin updates its correlations if the reference is strong
 * enough, subtracts the echo that the predictor at the ring's head gives, and at intervals solves
 * for a new one to take that slot. The state lies in flat arrays, walked with the same strides
 * that sized them.
 */
#include "speech/dorix/echo_canceller/lpc_eraser.h"

#include <algorithm>

#include "speech/dorix/math/fixed_math.h"

namespace dorix {
namespace {

int64_t LagsPerSubband(const SubbandEraserData& data) {
  return int64_t{data.cross_correlation_data.max_lag} + 1;
}

int64_t TotalLags(const EraserData* data) {
  return data->num_bins * LagsPerSubband(data->additional_data.subband_eraser_data);
}

int64_t TotalPredictors(const EraserData* data) {
  return int64_t{data->num_bins} *
         data->additional_data.subband_eraser_data.prediction_coefficient_history_frames;
}

// The float eraser sees only the whole part of the threshold.
bool IsAboveThreshold(Complex<float> reference, int16_t threshold) {
  const int whole = threshold / 32767;
  return Norm(reference) > static_cast<float>(whole);
}

bool IsAboveThreshold(Complex<int32_t> reference, int16_t threshold) {
  const int64_t larger = LargerMagnitude(reference);
  return larger * larger > threshold;
}

Predictor<float> Solve(const SubbandEraserData& data, const CorrelationLag<float>* lags) {
  return PredictorSolveFloat(lags, data.predictor_order);
}

// All lags go in, not just those of the equations, because the solver rewrites them to share one
// exponent.
Predictor<int32_t> Solve(const SubbandEraserData& data, CorrelationLag<int32_t>* lags) {
  return PredictorSolveFixed(lags, LagsPerSubband(data));
}

// A bin at the scale of a plain transform, which the correlations share across frames.
Complex<float> AtCommonScale(Complex<float> bin, int /*shift*/) { return bin; }

Complex<int32_t> AtCommonScale(Complex<int16_t> bin, int shift) {
  // One of the two shifts is 0. For a frame of 256 samples, whose frame_bits are 8, an input
  // scaled by 3 bits goes left by 5, and one scaled by 10 goes right by 2.
  return ComplexCast<int32_t>(bin) << std::max(shift, 0) >> std::max(-shift, 0);
}

// Returns the mixed coefficient without its echo.
template <typename Value>
Complex<Value> SubbandEraserProcess(const SubbandEraserData& data, SubbandEraserState<Value>* state,
                                    CorrelationLag<Value>* lags, Predictor<Value>* history,
                                    Complex<Value> reference, Complex<Value> mixed) {
  // A faint reference leaves the correlations and the counter alone, but its echo is still
  // predicted and subtracted below.
  if (IsAboveThreshold(reference, data.threshold)) {
    CrossCorrelationUpdate(data.cross_correlation_data, reference, mixed, lags);
    ++state->update_counter;
  }

  Taps<Value>& past = state->past_reference_stft_coefficients;
  // The right side is built in full before it is assigned, so the old taps move along by one.
  // Faint frames move them too, since the taps stand for consecutive frames.
  past = {reference, past[0], past[1]};
  int32_t& head = state->prediction_coefficient_history_head;
  // This refers to the slot that the solver may overwrite below, so the echo must be computed
  // first. With 65 slots a new predictor comes into use after 64 further solutions, with one slot
  // in the next frame.
  Predictor<Value>& predictor = history[head];
  const Complex<Value> echo = PredictTap(predictor, 0, past[0]) +
                              PredictTap(predictor, 1, past[1]) + PredictTap(predictor, 2, past[2]);

  // The counter starts at 1, so at a rate of 4 the first solution comes with the third strong
  // frame and later ones with every fourth. At a rate of 1 a strong first frame would take the
  // counter to 2, past the rate, hence the second condition.
  if (data.is_solvable && (state->update_counter == data.update_rate || data.update_rate == 1)) {
    predictor = Solve(data, lags);
    state->update_counter = 0;
    if (++head == data.prediction_coefficient_history_frames) head = 0;
  }
  return mixed - echo;
}

}  // namespace

template <typename Scalar>
bool LPCEraserStateAlloc(const EraserData* data, LPCEraserState<Scalar>* state,
                         MemoryArena* arena) {
  return MemoryArenaAllocArray(data->num_bins, &state->subband_eraser_states, arena) &&
         MemoryArenaAllocArray(TotalLags(data), &state->lags, arena) &&
         MemoryArenaAllocArray(TotalPredictors(data), &state->prediction_coefficient_history,
                               arena);
}

template <typename Scalar>
void LPCEraserStateReset(const EraserData* data, LPCEraserState<Scalar>* state) {
  using Value = Wide<Scalar>;
  // Default objects and not plain zeros, as the update counter has to start at 1.
  std::fill_n(state->subband_eraser_states, data->num_bins, SubbandEraserState<Value>{});
  std::fill_n(state->lags, TotalLags(data), CorrelationLag<Value>{});
  std::fill_n(state->prediction_coefficient_history, TotalPredictors(data), Predictor<Value>{});
}

template <typename Scalar>
void LPCEraserProcess(const EraserData* data, LPCEraserState<Scalar>* state,
                      FrameSpectra<Scalar> spectra) {
  // A copy, which the compiler knows that no store to the state can change.
  const SubbandEraserData subband_data = data->additional_data.subband_eraser_data;
  const int frame_bits = BitLength(data->frame_size) - 1;
  const int reference_shift = frame_bits - spectra.reference_fft_input_scale_bits;
  const int mixed_shift = frame_bits - spectra.mixed_fft_input_scale_bits;
  auto* lags = state->lags;
  auto* history = state->prediction_coefficient_history;
  for (int32_t k = 0; k < data->num_bins; ++k) {
    spectra.erased[k] =
        SubbandEraserProcess(subband_data, &state->subband_eraser_states[k], lags, history,
                             AtCommonScale(spectra.reference[k], reference_shift),
                             AtCommonScale(spectra.mixed[k], mixed_shift));
    lags += LagsPerSubband(subband_data);
    history += subband_data.prediction_coefficient_history_frames;
  }
  // The bin at zero frequency is real for a real signal, but complex weights can give it an
  // imaginary part.
  spectra.erased[0].imag = 0;
}

template bool LPCEraserStateAlloc(const EraserData*, LPCEraserState<float>*, MemoryArena*);
template bool LPCEraserStateAlloc(const EraserData*, LPCEraserState<int16_t>*, MemoryArena*);
template void LPCEraserStateReset(const EraserData*, LPCEraserState<float>*);
template void LPCEraserStateReset(const EraserData*, LPCEraserState<int16_t>*);
template void LPCEraserProcess(const EraserData*, LPCEraserState<float>*, FrameSpectra<float>);
template void LPCEraserProcess(const EraserData*, LPCEraserState<int16_t>*, FrameSpectra<int16_t>);

}  // namespace dorix
