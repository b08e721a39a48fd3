/*
 * Turns the power spectrum in the energy buffer into one row of channel values, written straight
 * into the stacker's ring. The stages after the filterbank rework the same signal array in place,
 * so their order is part of the result. Gain normalisation is also handed the state that the noise
 * subtraction has just worked on.
 */
#include "speech/dorix/frontend/feature_frame.h"

namespace dorix {
namespace {

void StackFrame(const FrontendData* data, FrontendState* state) {
  const FilterbankData* const filterbank = &data->filterbank_data;
  CircularBufferInt16& stacker = state->stacker_cb;
  // The capacity is a whole number of frames, so none wraps.
  int16_t* const frame = stacker.data + stacker.write_index;
  if (data->apply_log_to_filterbank_output) {
    FilterbankLogOutput(filterbank, state->signal, frame);
  } else {
    FilterbankScaleOutput(filterbank, state->signal, frame);
  }
  stacker.Commit(filterbank->num_channels);

  // Only a stream's first frame gets past here. With a left context of 3, the stacker then starts
  // with four copies of it.
  if (state->stacker_has_first_frame) return;
  for (int32_t i = 0; i < data->stacker_left_context; ++i) {
    stacker.Append(frame, filterbank->num_channels);
  }
  state->stacker_has_first_frame = true;
}

}  // namespace

void FrontendSpectrumToFeatures(int32_t input_shift, const FrontendData* data,
                                FrontendState* state) {
  const FilterbankData* const filterbank = &data->filterbank_data;
  FilterbankAccumulate(state->energy_buffer, filterbank, state->filterbank_work);
  FilterbankMagnitudes(filterbank, state->filterbank_work, input_shift, state->signal);
  SpectralSubtractionApply(&data->spectral_subtraction_data, &state->spectral_subtraction_state,
                           state->signal);
  PcanAutoGainControlApply(&data->pcan_auto_gain_control_data, filterbank,
                           &state->spectral_subtraction_state, state->signal);
  StackFrame(data, state);
}

}  // namespace dorix
