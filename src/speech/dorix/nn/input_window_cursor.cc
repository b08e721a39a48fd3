/*
 * Finds where a step's windows begin in the stacker's ring, then copies them out one at a time, as
 * plain frames or, when the window has a layout, as patches. Init stores an offset that is not yet
 * wrapped, and Gather adds the window's index and wraps the sum. The cursor borrows both window
 * and ring, which must outlive it.
 */
#include "speech/dorix/nn/input_window_cursor.h"

namespace dorix {
namespace {

// The ring is read straight through while the writes hop between patches. With 2 frames per patch
// and 5 patches of width 8, values 0 to 7 open patch 0, 8 to 15 open patch 1, and 40 to 47 become
// patch 0's second row, at offset 8.
void GatherPatches(const CircularBufferInt16& ring, size_t position, const InputPatchLayout& layout,
                   int16_t* out) {
  for (int t = 0; t < layout.time_patches; ++t) {
    for (int row = 0; row < layout.patch_frames; ++row) {
      for (int q = 0; q < layout.width_patches; ++q) {
        int16_t* patch = out + t * layout.block_size + q * layout.padded_patch_size;
        ring.CopyFrom(position, layout.patch_width, patch + row * layout.patch_width);
        position = ring.Wrap(position + layout.patch_width);
      }
    }
  }
}

}  // namespace

void InputWindowCursorInit(const InputWindow* window, const FrontendData* frontend_data,
                           const FrontendState* frontend_state, int32_t frames_back,
                           InputWindowCursor* cursor) {
  const int64_t first_frame =
      frontend_data->stacker_left_context - InputWindowLeftReach(*window) - frames_back;
  cursor->count = window->count;
  cursor->window = window;
  cursor->frame_size = frontend_data->filterbank_data.num_channels;
  cursor->ring = &frontend_state->stacker_cb;
  // Signed, because a step far back can begin before index 0: read index 100, first frame -3 and
  // frames of 40 give -20.
  cursor->start = static_cast<int64_t>(cursor->ring->read_index) + first_frame * cursor->frame_size;
}

void InputWindowGather(const InputWindowCursor* cursor, int32_t index, int16_t* out) {
  const InputWindow& window = *cursor->window;
  const CircularBufferInt16& ring = *cursor->ring;
  const int64_t unwrapped = cursor->start + int64_t{index} * window.stride * cursor->frame_size;
  // Only one capacity is added, so the sum may lie at most that far below 0: -20 in a ring of 800
  // becomes 780.
  const size_t position = unwrapped < 0 ? unwrapped + ring.capacity : ring.Wrap(unwrapped);
  if (window.layout != nullptr) {
    GatherPatches(ring, position, *window.layout, out);
  } else {
    ring.CopyFrom(position, InputWindowFrames(window) * cursor->frame_size, out);
  }
}

}  // namespace dorix
