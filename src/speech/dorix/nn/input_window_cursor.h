// Copies the windows of one processing step out of the frontend's stacker. The frontend must have
// been built with the contexts that InputWindowsMaxContext gives, or larger ones.

#pragma once

#include <cstdint>

#include "speech/dorix/frontend/structs.h"
#include "speech/dorix/nn/input_window.h"

namespace dorix {

// Stays valid when the stacker advances, until the frontend produces another frame.
struct InputWindowCursor {
  int32_t count = 0;  // Of windows.
  const InputWindow* window = nullptr;
  int64_t frame_size = 0;
  const CircularBufferInt16* ring = nullptr;
  int64_t start = 0;  // Where window 0 begins in the ring, before wrapping.
};

// The step is the one `frames_back` frames before the stacker's read position: at most as many as
// the stacker holds.
void InputWindowCursorInit(const InputWindow* window, const FrontendData* frontend_data,
                           const FrontendState* frontend_state, int32_t frames_back,
                           InputWindowCursor* cursor);

// Writes window `index`, below the cursor's count, to `out`. The padding of patches is left alone.
void InputWindowGather(const InputWindowCursor* cursor, int32_t index, int16_t* out);

}  // namespace dorix
