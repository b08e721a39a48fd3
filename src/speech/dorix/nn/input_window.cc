/*
 * Works out which frames a network's input takes and how they are gathered. InputWindowAlloc turns
 * the stored parameters into a window, refuses one whose reach is too large, and for a first layer
 * with patches adds a layout. The remaining functions derive from such windows the context that
 * the stacker must keep, and the size and number of copies of one gather.
 */
#include "speech/dorix/nn/input_window.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace dorix {
namespace {

// The frames that a step's windows reach after its reference frame.
int64_t RightReach(const InputWindow& window) {
  // The last window's centre lies count - 1 - delay strides after the reference frame. With a
  // count of 4, a delay of 1, a stride of 2 and a right context of 3, the reach is 2 * 2 + 3 = 7.
  // It is 0 when the windows end before the reference frame.
  return std::max<int64_t>(
      (int64_t{window.count} - 1 - window.delay) * window.stride + window.right_context, 0);
}

bool IsAddressable(const InputWindow& window, int32_t channels) {
  const int64_t left = InputWindowLeftReach(window);
  const int64_t right = RightReach(window);
  // Both reaches are checked before the product, which therefore stays within 64 bits. The 1 is
  // the reference frame itself.
  return window.left_context >= 0 && window.right_context >= 0 && FitsInt32(left) &&
         FitsInt32(right) && FitsInt32((std::max<int64_t>(left, 0) + right + 1) * channels);
}

// A context of 40000 becomes -25536 here, which IsAddressable then refuses. A stride below 1
// becomes 1.
InputWindow WindowOf(const InputWindowParams& params) {
  return {nullptr,
          static_cast<int16_t>(params.left_context),
          static_cast<int16_t>(params.right_context),
          std::max(static_cast<int32_t>(params.stride), 1),
          static_cast<int32_t>(params.delay),
          static_cast<int32_t>(params.count)};
}

void LayOutPatches(PatchGeometry patch, int64_t frames, int32_t channels,
                   InputPatchLayout& layout) {
  const bool spans_window = patch.patch_frames == frames;
  const bool tiles_width = patch.width_stride == patch.patch_width;
  // Patches can be gathered if one spans the whole window in time, or if they tile it in both
  // directions without overlap.
  const bool usable = patch.patch_width != 0 &&
                      (spans_window || (tiles_width && patch.frame_stride == patch.patch_frames));
  // Each column is gathered once, and the layer reads as many neighbouring ones as its patch is
  // wide.
  if (usable && !tiles_width) patch = {patch.patch_frames, 1, patch.patch_frames, 1};
  static_cast<PatchGeometry&>(layout) = patch;
  // The counts stay 0, which makes the gather size and the number of runs 0 as well.
  if (!usable) return;

  // The division needs patch_frames above 0, which InputWindowAlloc has checked. What does not
  // fill a patch is left out: 43 channels with a patch width of 5 give 8 patches.
  layout.time_patches = static_cast<uint8_t>(frames / patch.patch_frames);
  layout.width_patches = static_cast<uint8_t>(channels / patch.patch_width);
  layout.padded_patch_size =
      RoundUp<uint32_t>(patch.patch_frames * patch.patch_width, kNnGroupSize);
  layout.block_size = static_cast<uint16_t>(layout.padded_patch_size * layout.width_patches);
}

}  // namespace

InputWindow* InputWindowAlloc(const InputWindowConfig* config,
                              const FrontendConfig* frontend_config, const PatchGeometry& patch,
                              InputWindow* dest, MemoryArena* arena) {
  InputWindow* window = MemoryArenaNew(dest, arena);
  if (window == nullptr) return nullptr;
  const InputWindowParams stacked = {static_cast<uint16_t>(frontend_config->stacker_left_context),
                                     static_cast<uint16_t>(frontend_config->stacker_right_context)};
  *window = WindowOf(config != nullptr ? config->params : stacked);
  const int32_t channels = frontend_config->filterbank_config.channels;
  if (!IsAddressable(*window, channels)) return nullptr;
  // A first layer without patches keeps a null layout.
  if (patch.patch_frames == 0) return window;

  auto* layout = MemoryArenaNew<InputPatchLayout>(nullptr, arena);
  if (layout == nullptr) return nullptr;
  LayOutPatches(patch, InputWindowFrames(*window), channels, *layout);
  window->layout = layout;
  return window;
}

void InputWindowsMaxContext(const InputWindow* const windows[], int32_t n, int32_t* max_left,
                            int32_t* max_right) {
  *max_left = -1;
  *max_right = -1;
  // The casts lose nothing for windows from InputWindowAlloc, which has checked that both reaches
  // fit.
  for (int32_t i = 0; i < n; ++i) {
    *max_left = std::max(*max_left, static_cast<int32_t>(InputWindowLeftReach(*windows[i])));
    *max_right = std::max(*max_right, static_cast<int32_t>(RightReach(*windows[i])));
  }
}

int64_t InputWindowGatherSize(const InputWindow& window, int32_t num_channels) {
  const InputPatchLayout* layout = window.layout;
  if (layout == nullptr) return InputWindowFrames(window) * num_channels;
  if (layout->time_patches == 0) return 0;
  // The last block counts in full, even where `block_size` has wrapped.
  return (layout->time_patches - 1) * layout->block_size +
         layout->width_patches * layout->padded_patch_size;
}

int64_t InputWindowGatherRuns(const InputWindow& window) {
  const InputPatchLayout* layout = window.layout;
  if (layout == nullptr) return 1;
  // A patch has one row for each of its frames: 3 patches in time, 2 frames each, and 4 across the
  // width make 24 runs.
  return int64_t{layout->time_patches} * layout->patch_frames * layout->width_patches;
}

}  // namespace dorix
