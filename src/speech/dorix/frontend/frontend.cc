#include "speech/dorix/frontend/frontend.h"

#include <algorithm>

#include "base/cost_limits.h"
#include "speech/dorix/frontend/feature_frame.h"
#include "speech/dorix/frontend/spectrum.h"

namespace dorix {
namespace {

// Gain control over the samples of a frame's step. Its ramp steps every `ramp_step_samples`,
// however the frames fall. The step's samples reach it in one call of FrontendAddSamples, cut into
// pieces of at most the look-ahead; where the caller's calls split them, each call's own weight
// covers the piece that it adds. A part of a ramp step or of a piece counts whole.
int64_t GainControlOperations(const AutoGainControlData& gain, int64_t step) {
  if (!gain.enabled) return 0;
  return kOperationsPerGainControlSample * step +
         OperationsOver(step, gain.ramp_step_samples, kOperationsPerRampStep) +
         OperationsOver(step, gain.buffer_samples, kOperationsPerLookaheadPiece);
}

float MeanPower(const CircularBufferUint32& powers, int32_t first, int32_t last) {
  const int64_t mean = CircularBufferUint32Mean(&powers, first, last);
  return static_cast<float>(static_cast<double>(mean) / INT32_MAX);
}

}  // namespace

size_t FrontendAddSamples(const int16_t* samples, size_t count, const FrontendData* data,
                          FrontendState* state) {
  const size_t accepted = std::min(count, state->framer_cb.Room());
  AutoGainControlProcess(samples, accepted, &data->auto_gain_control_data,
                         &state->auto_gain_control_state, &state->framer_cb);
  return accepted;
}

bool FrontendProcessFrames(const FrontendData* data, FrontendState* state) {
  while (state->stacker_cb.Size() < static_cast<size_t>(data->stacker_out_frame_size)) {
    int32_t input_shift = 0;
    if (!FrontendFrameToSpectrum(data, state, &input_shift)) return false;
    FrontendSpectrumToFeatures(input_shift, data, state);
  }
  return true;
}

void FrontendAdvanceStacker(const FrontendData* data, FrontendState* state) {
  state->stacker_cb.Consume(data->OBSOLETE_stacker_step * data->filterbank_data.num_channels);
  state->stacker_extend_count += data->OBSOLETE_stacker_step;
}

void FrontendRewindStacker(const FrontendData* data, FrontendState* state) {
  const int32_t channels = data->filterbank_data.num_channels;
  int64_t frames =
      std::min<int64_t>(state->stacker_extend_count, state->stacker_cb.Room() / channels);
  frames -= frames % data->OBSOLETE_stacker_step;
  state->stacker_cb.Rewind(frames * channels);
  state->stacker_extend_count -= frames;
}

int64_t FrontendFrameOperations(const FrontendData* data) {
  const FilterbankData& filterbank = data->filterbank_data;
  const bool float_gain = data->pcan_auto_gain_control_data.mode == PcanMode::kFloat;
  const int64_t per_channel = kOperationsPerChannel + (float_gain ? kOperationsPerFloatGain : 0);
  return kOperationsPerFrame + kOperationsPerSample * data->frame_step +
         GainControlOperations(data->auto_gain_control_data, data->frame_step) +
         kOperationsPerFrameSample * data->frame_size +
         FftOperations(FftSizeFor(data->frame_size)) +
         kOperationsPerBin * (filterbank.end_index - filterbank.start_index) +
         per_channel * (filterbank.num_channels + 1);
}

void FrontendSignalPowers(uint32_t num_recent_frames, const FrontendData* data,
                          const FrontendState* state, float* hotword_power,
                          float* background_power) {
  const CircularBufferUint32& powers = state->signal_power_cb;
  const auto count = static_cast<int64_t>(powers.Size());
  const auto split = std::max<int64_t>(count - num_recent_frames - data->stacker_right_context, 0);
  *background_power = MeanPower(powers, 0, split);
  *hotword_power = MeanPower(powers, split, count);
}

}  // namespace dorix
