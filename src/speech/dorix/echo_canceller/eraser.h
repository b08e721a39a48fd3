// Takes the echo of an aligned reference out of the mixed signal. It gathers the two streams into
// frames that overlap by half, has each erased (frame_eraser.h), and hands out what is finished.

#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>

#include "speech/dorix/echo_canceller/eraser_data.h"
#include "speech/dorix/echo_canceller/frame_eraser.h"
#include "speech/dorix/math/circular_buffer.h"

namespace dorix {

struct EraserState {
  // The two always hold the same number of samples.
  CircularBufferInt16 reference_sample_buffer;
  CircularBufferInt16 mixed_sample_buffer;
  // One frame, of which the used part holds output and the rest is 0. The last `sample_step` of the
  // used samples still await the next frame; they belong to the oldest samples of the rings.
  int16_t* clean_sample_buffer = nullptr;
  size_t clean_sample_buffer_used = 0;
  bool initial_samples_written = false;
  std::variant<FrameEraserState<float>, FrameEraserState<int16_t>> frame_state;
};

EraserState* EraserStateAlloc(const EraserData* data, EraserState* out, MemoryArena* arena);
void EraserStateReset(const EraserData* data, EraserState* state);

// Takes up to `count` pairs of samples, erases one frame at most, and returns the samples written.
// It takes nothing while finished output is waiting. A null `reference` stands for silence.
size_t EraserProcess(const int16_t* reference, const int16_t* mixed, size_t count,
                     const EraserData* data, EraserState* state, int16_t* output, size_t capacity,
                     size_t* consumed);

// Hands out what the eraser holds, fading from the erased signal to the mixed one as it came.
size_t EraserFlush(const EraserData* data, EraserState* state, int16_t* output, size_t capacity);

}  // namespace dorix
