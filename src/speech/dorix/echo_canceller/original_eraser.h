// The original eraser: removes from each bin of the mixed spectrum the part that is proportional to
// the reference, judged over the neighbouring bins. It remembers nothing from frame to frame.
//
// Scalar is that of the transforms, float or int16_t.

#pragma once

#include "speech/dorix/echo_canceller/eraser_data.h"
#include "speech/dorix/echo_canceller/frame_spectra.h"

namespace dorix {

// Arrays of `num_bins`. Smoothing swaps them around.
template <typename Scalar>
struct OriginalEraserState {
  Wide<Scalar>* reference_frame_squared = nullptr;
  Complex<Wide<Scalar>*> reference_times_mixed_frame{};
  Wide<Scalar>* spare = nullptr;
};

template <typename Scalar>
bool OriginalEraserStateAlloc(const EraserData* data, OriginalEraserState<Scalar>* state,
                              MemoryArena* arena) {
  return MemoryArenaAllocArray(data->num_bins, &state->reference_frame_squared, arena) &&
         MemoryArenaAllocArray(data->num_bins, &state->reference_times_mixed_frame.real, arena) &&
         MemoryArenaAllocArray(data->num_bins, &state->reference_times_mixed_frame.imag, arena) &&
         MemoryArenaAllocArray(data->num_bins, &state->spare, arena);
}

template <typename Scalar>
void OriginalEraserProcess(const EraserData* data, OriginalEraserState<Scalar>* state,
                           FrameSpectra<Scalar> spectra);

}  // namespace dorix
