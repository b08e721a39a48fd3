// The audio frontend: samples in, windows of stacked log-mel feature frames out.
//
//   while (samples remain) {
//     offer them to FrontendAddSamples;
//     while (FrontendProcessFrames(data, state)) {
//       use the window at the read index of state->stacker_cb;
//       FrontendAdvanceStacker(data, state);
//     }
//   }
//
// How the samples are cut into calls never changes a feature. Nothing here allocates.

#pragma once

#include <cstddef>
#include <cstdint>

#include "speech/dorix/frontend/structs.h"

namespace dorix {

// Weights of the parts of a frame, in the units of base/cost_limits.h, as measured. The frontend's
// row of "How work counts" in docs/formats.md gives each of them, and frontend.cc that of gain
// control.
//
// Each stage's call, however small the frame; the window and the scaling to full range for each of
// its samples; the power of each bin and its share of two channels; and the root, subtraction,
// gain, log and stacking of each channel.
inline constexpr int64_t kOperationsPerFrame = 320;
inline constexpr int64_t kOperationsPerFrameSample = 2;
// Each sample of the step, on its way to the framer, and its share of the step's power.
inline constexpr int64_t kOperationsPerSample = 4;
inline constexpr int64_t kOperationsPerBin = 4;
inline constexpr int64_t kOperationsPerChannel = 40;
// The power of float gain normalisation, at some 100 ns where a file's subnormal offset is the
// noise of a silent channel, which takes the slow path of the power and of the sums around it.
inline constexpr int64_t kOperationsPerFloatGain = 320;

// Takes as many samples as there is room for, and returns their number.
size_t FrontendAddSamples(const int16_t* samples, size_t count, const FrontendData* data,
                          FrontendState* state);

// Turns samples into feature frames until the stacker holds a whole window; false when the samples
// run out first. The first frame of a stream stands in for the left context that it lacks.
bool FrontendProcessFrames(const FrontendData* data, FrontendState* state);

// Moves the window on by one stacker step. The stacker must hold a whole window.
void FrontendAdvanceStacker(const FrontendData* data, FrontendState* state);

// Moves the window back by as many whole steps as the stacker's history still holds.
void FrontendRewindStacker(const FrontendData* data, FrontendState* state);

// The mean power of the `num_recent_frames` up to the window's centre together with those after it,
// and of what the last two seconds hold before them. A full-scale square wave gives 0.5.
void FrontendSignalPowers(uint32_t num_recent_frames, const FrontendData* data,
                          const FrontendState* state, float* hotword_power,
                          float* background_power);

// The work of one frame: its samples' gain control and power, the window, the FFT, the filterbank,
// noise subtraction, gain normalisation, the log and stacking. Below 2^32 for any data; only the
// framing counts until the filterbank and gain control are built.
int64_t FrontendFrameOperations(const FrontendData* data);

// What enabled gain control adds to a frame, in the units of base/cost_limits.h, as measured. For
// each sample: measuring and scaling it, and the division of the emergency rule, which a ramp that
// overshoots and wraps the gain makes on nearly every sample.
inline constexpr int64_t kOperationsPerGainControlSample = 24;
// A step of its ramp: a division, which the gain of the next sample waits for.
inline constexpr int64_t kOperationsPerRampStep = 12;
// A piece of its look-ahead: the delayed samples copied out of its ring, the new ones in, and the
// scaled ones on to the framer, each a copy of its own however short the piece.
inline constexpr int64_t kOperationsPerLookaheadPiece = 80;

// The samples between two stacked windows.
inline uint64_t FrontendSamplesPerWindow(const FrontendData* data) {
  return static_cast<uint64_t>(data->frame_step) * data->OBSOLETE_stacker_step;
}

}  // namespace dorix
