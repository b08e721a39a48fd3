// The road of one frame: window, transform, erase, transform back, overlap and add.
//
// Scalar is that of the transforms, float or int16_t.

#pragma once

#include <cstdint>

#include "speech/dorix/echo_canceller/eraser_data.h"
#include "speech/dorix/echo_canceller/lpc_eraser.h"
#include "speech/dorix/echo_canceller/original_eraser.h"
#include "speech/dorix/math/fft.h"

namespace dorix {

// Only the LPC eraser's state carries anything from one frame to the next.
template <typename Scalar>
struct FrameEraserState {
  FftState<Scalar, FftDirection::kForward> reference_fft_state;
  FftState<Scalar, FftDirection::kForward> mixed_fft_state;
  FftState<Scalar, FftDirection::kInverse> clean_ifft_state;
  Complex<Wide<Scalar>>* raw_erased_coefficients = nullptr;
  // One of the two, by `eraser_type`.
  OriginalEraserState<Scalar> original;
  LPCEraserState<Scalar> lpc;
};

// The state must be reset before it is used.
template <typename Scalar>
bool FrameEraserStateAlloc(const EraserData* data, FrameEraserState<Scalar>* state,
                           MemoryArena* arena) {
  return FftStateAlloc(&data->fft_data, &state->reference_fft_state, arena) != nullptr &&
         FftStateAlloc(&data->fft_data, &state->mixed_fft_state, arena) != nullptr &&
         FftStateAlloc(&data->fft_data, &state->clean_ifft_state, arena) != nullptr &&
         MemoryArenaAllocArray(data->num_bins, &state->raw_erased_coefficients, arena) &&
         (data->eraser_type == kEraserTypeLpc
              ? LPCEraserStateAlloc(data, &state->lpc, arena)
              : OriginalEraserStateAlloc(data, &state->original, arena));
}

template <typename Scalar>
void FrameEraserStateReset(const EraserData* data, FrameEraserState<Scalar>* state) {
  if (data->eraser_type == kEraserTypeLpc) LPCEraserStateReset(data, &state->lpc);
}

// Adds the mixed frame without its echo to `clean`, saturating. All three hold `frame_size`.
template <typename Scalar>
void FrameEraserProcess(const int16_t* reference, const int16_t* mixed, const EraserData* data,
                        FrameEraserState<Scalar>* state, int16_t* clean);

}  // namespace dorix
