/*
 * Cuts the paired reference and mixed signals into overlapping frames, has each one erased, and
 * hands out the result. EraserProcess fills two input rings by equal counts; once they are full,
 * EraseFrame works a frame into the clean buffer and moves both rings on by one step. The clean
 * buffer then holds finished samples, followed by one step that still waits for the next frame.
 * New input is taken only when no finished samples are left, and EraserFlush empties these stages
 * from the oldest sample to the newest.
 */
#include "speech/dorix/echo_canceller/eraser.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace dorix {
namespace {

size_t FinishedSamples(const EraserData* data, const EraserState* state) {
  const size_t step = data->sample_step;
  // The last step in use still lacks the next frame's share. With a step of 160, 320 samples in
  // use give 160 finished ones; 100 in use give 0, where a plain subtraction would wrap.
  return std::max(state->clean_sample_buffer_used, step) - step;
}

void TakeClean(size_t count, EraserState* state, int16_t* output) {
  // With a count of 0 the copy below would start its destination at its own source, which
  // std::copy does not allow.
  if (count == 0) return;
  int16_t* const clean = state->clean_sample_buffer;
  std::copy_n(clean, count, output);
  // Keeps everything past the used samples at zero, so that the next frame meets no leftovers
  // there. With 320 used and 100 taken, 220 move to the front and positions 220 to 319 are
  // cleared.
  std::fill_n(std::copy(clean + count, clean + state->clean_sample_buffer_used, clean), count, 0);
  state->clean_sample_buffer_used -= count;
}

size_t TakeFinished(const EraserData* data, EraserState* state, int16_t* output, size_t capacity) {
  const size_t count = std::min(capacity, FinishedSamples(data, state));
  TakeClean(count, state, output);
  return count;
}

void ConsumePairs(size_t count, EraserState* state) {
  state->reference_sample_buffer.Consume(count);
  state->mixed_sample_buffer.Consume(count);
}

// No frame comes before the first to overlap it. The mixed signal, fading out, stands in for one.
void Prefill(const int16_t* mixed, size_t count, const EraserData* data, EraserState* state) {
  const size_t used = state->clean_sample_buffer_used;
  const size_t room = data->sample_step - used;
  // The fade may be spread over several calls. With a step of 160 and 100 samples a call, the
  // first writes 100, and the second writes 60 and sets the flag, since 100 exceeds the room of
  // 60.
  state->initial_samples_written = count > room;
  count = std::min(count, room);
  const int16_t* const window = data->window + data->sample_step - 1 + used;
  std::transform(window, window + count, mixed, state->clean_sample_buffer + used, ApplyWindow);
  state->clean_sample_buffer_used += count;
}

void EraseFrame(const EraserData* data, EraserState* state) {
  std::visit(
      [&](auto& frame_state) {
        FrameEraserProcess(state->reference_sample_buffer.Oldest(),
                           state->mixed_sample_buffer.Oldest(), data, &frame_state,
                           state->clean_sample_buffer);
      },
      state->frame_state);
  // Only after the frame has been read, since this moves Oldest() on. What lies beyond the step
  // stays in the rings as the start of the next frame.
  ConsumePairs(data->sample_step, state);
  state->clean_sample_buffer_used = data->frame_size;
}

// No frame comes after the last either. The mixed signal, fading in, completes its second half.
size_t TakeFaded(const EraserData* data, EraserState* state, int16_t* output, size_t capacity) {
  // Finished samples must be gone by now, so that at most one step is in use and the oldest mixed
  // sample belongs to the first clean one.
  const size_t used = state->clean_sample_buffer_used;
  const size_t count = std::min(capacity, used);
  const int16_t* const mixed = state->mixed_sample_buffer.Oldest();
  TakeClean(count, state, output);
  for (size_t i = 0; i < count; ++i) {
    // The fade resumes where an earlier flush stopped: with a step of 160 of which 40 are already
    // out, 120 are in use and the weights go on from index 40.
    const int16_t weight = data->window[data->sample_step - used + i];
    output[i] = SaturateToInt16(output[i] + ApplyWindow(weight, mixed[i]));
  }
  ConsumePairs(count, state);
  return count;
}

// These never filled another frame, so they leave as they came, and their reference partners are
// dropped with them.
size_t TakeUnerased(EraserState* state, int16_t* output, size_t capacity) {
  const size_t count = std::min(capacity, state->mixed_sample_buffer.Size());
  std::copy_n(state->mixed_sample_buffer.Oldest(), count, output);
  ConsumePairs(count, state);
  return count;
}

}  // namespace

EraserState* EraserStateAlloc(const EraserData* data, EraserState* out, MemoryArena* arena) {
  EraserState* const state = MemoryArenaNew(out, arena);
  if (state == nullptr) return nullptr;
  // The alternative is chosen before anything is allocated, because each later visit, here and in
  // EraseFrame, acts on whichever one is held.
  if (data->eraser_data_type == kEraserDataTypeFixed) {
    state->frame_state = FrameEraserState<int16_t>();
  }
  const auto alloc_frame_state = [&](auto& frame_state) {
    return FrameEraserStateAlloc(data, &frame_state, arena);
  };
  // Mirrored, because frames and flushes read from Oldest() straight through the contents, without
  // regard to a wrap.
  if (!CircularBufferInt16Alloc(data->frame_size, RingLayout::kMirrored,
                                &state->reference_sample_buffer, arena) ||
      !CircularBufferInt16Alloc(data->frame_size, RingLayout::kMirrored,
                                &state->mixed_sample_buffer, arena) ||
      !MemoryArenaAllocArray(data->frame_size, &state->clean_sample_buffer, arena) ||
      !std::visit(alloc_frame_state, state->frame_state)) {
    return nullptr;
  }
  // The reset writes to the arrays, so it is left out on a trial arena, such as the cost check
  // uses to see what would fit.
  if (!IsTrial(arena)) EraserStateReset(data, state);
  return state;
}

void EraserStateReset(const EraserData* data, EraserState* state) {
  CircularBufferInt16Reset(&state->reference_sample_buffer);
  CircularBufferInt16Reset(&state->mixed_sample_buffer);
  std::fill_n(state->clean_sample_buffer, data->frame_size, 0);
  state->clean_sample_buffer_used = 0;
  state->initial_samples_written = false;
  std::visit([&](auto& frame_state) { FrameEraserStateReset(data, &frame_state); },
             state->frame_state);
}

size_t EraserProcess(const int16_t* reference, const int16_t* mixed, size_t count,
                     const EraserData* data, EraserState* state, int16_t* output, size_t capacity,
                     size_t* consumed) {
  *consumed = 0;
  // A frame may only be added while at most one step is in use, so finished samples have to leave
  // first. If the output is too small for them, the call consumes nothing.
  if (FinishedSamples(data, state) == 0) {
    *consumed = std::min(count, state->mixed_sample_buffer.Room());
    state->reference_sample_buffer.Append(reference, *consumed);
    state->mixed_sample_buffer.Append(mixed, *consumed);
    // This has to come before the frame is erased, because EraseFrame marks the whole clean buffer
    // as used.
    if (!state->initial_samples_written) Prefill(mixed, *consumed, data, state);
    if (state->mixed_sample_buffer.Room() == 0) EraseFrame(data, state);
  }
  return TakeFinished(data, state, output, capacity);
}

// Each step has room only if the one before it has run dry.
size_t EraserFlush(const EraserData* data, EraserState* state, int16_t* output, size_t capacity) {
  size_t written = TakeFinished(data, state, output, capacity);
  written += TakeFaded(data, state, output + written, capacity - written);
  return written + TakeUnerased(state, output + written, capacity - written);
}

}  // namespace dorix
