// Which of the frontend's stacked frames make up a network's input, and in what order.

#pragma once

#include <cstdint>

#include "speech/dorix/frontend/frontend_config.h"
#include "speech/dorix/memory/memory_arena.h"
#include "speech/dorix/nn/input_window_config.h"
#include "speech/dorix/nn/nn_config.h"

namespace dorix {

// For a first layer that reads patches. With counts of 0, nothing is gathered.
struct InputPatchLayout : PatchGeometry {
  uint8_t time_patches = 0;
  uint8_t width_patches = 0;
  uint16_t padded_patch_size = 0;  // Values that one patch takes in the input.
  uint16_t block_size = 0;         // Values that `width_patches` patches take.
};

struct InputWindow {
  const InputPatchLayout* layout = nullptr;  // Null: whole frames, one after another.
  int32_t left_context = 0;                  // Frames before the centre frame.
  int32_t right_context = 0;
  int32_t stride = 0;  // Frames from one window's centre to the next.
  int32_t delay = 0;   // Strides by which the first centre precedes the step's reference frame.
  int32_t count = 0;   // Windows in one processing step.
};

inline int64_t InputWindowFrames(const InputWindow& window) {
  return int64_t{window.left_context} + window.right_context + 1;
}

// The frames that a step's windows reach before its reference frame.
inline int64_t InputWindowLeftReach(const InputWindow& window) {
  return int64_t{window.stride} * window.delay + window.left_context;
}

// Without a `config`, the frontend's own stacked window. `patch` is that of the network's first
// layer. Null when the contexts are negative, or the frames that the windows span cannot be
// addressed in 32 bits. The caller still has to ask NnModelAcceptsWindow.
InputWindow* InputWindowAlloc(const InputWindowConfig* config,
                              const FrontendConfig* frontend_config, const PatchGeometry& patch,
                              InputWindow* dest, MemoryArena* arena);

// The stacker contexts that hold every one of the windows; -1 without windows.
void InputWindowsMaxContext(const InputWindow* const windows[], int32_t n, int32_t* max_left,
                            int32_t* max_right);

// The values of the input buffer that one gather spans.
int64_t InputWindowGatherSize(const InputWindow& window, int32_t num_channels);

// The runs of values that one gather copies, each on its own: whole frames go at once, and patches
// a row of one patch at a time.
int64_t InputWindowGatherRuns(const InputWindow& window);

}  // namespace dorix
