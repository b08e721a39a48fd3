// A hotword model file: its settings, and up to three networks. Both readers are silent.

#pragma once

#include <cstdint>

#include "speech/dorix/frontend/frontend_config.h"
#include "speech/dorix/hotword/deep_hotword_config.h"
#include "speech/dorix/memory/model_id.h"
#include "speech/dorix/nn/input_window_config.h"
#include "speech/dorix/nn/nn_config.h"
#include "speech/dorix/verifier/verifier_config.h"

namespace dorix {

inline constexpr uint16_t kHotwordRootHash = 0x7373;
inline constexpr uint16_t kHotwordRootVersion = 6;

struct HotwordModelConfig {
  uint32_t reserved_1 = 0;
  FrontendConfig frontend_config;
  DeepHotwordConfig deep_hotword_config;
  const DeepVerifierConfig* deep_verifier_config = nullptr;
  const DeepHotwordConfig* first_stage_config = nullptr;
  uint32_t stacker_history_frames = 0;   // How far back the main detector can catch up.
  uint32_t first_stage_hold_frames = 0;  // How long it runs on after the first stage last fired.
  uint32_t reserved_8 = 0;
  uint32_t reserved_9 = 2000;
  const InputWindowConfig* input_window_config = nullptr;
  const InputWindowConfig* verifier_input_window_config = nullptr;
  const InputWindowConfig* first_stage_input_window_config = nullptr;
};

struct HotwordMemmapRoot : ModelIdTrailer {
  HotwordModelConfig model_config;
  NnModelConfig* main_network = nullptr;
  NnModelConfig* first_stage_network = nullptr;
  NnModelConfig* verifier_network = nullptr;
  uint32_t format_revision = 0;
};

HotwordModelConfig* HotwordModelConfigRead(ByteBuffer* cursor, HotwordModelConfig* out, bool* ok,
                                           MemoryArena* arena);
HotwordMemmapRoot* HotwordRootRead(ByteBuffer* cursor, HotwordMemmapRoot* out, bool* ok,
                                   MemoryArena* arena);

// Makes the adjustments to the networks that files of revision 0 leave to their reader.
void HotwordRootUpgrade(HotwordMemmapRoot* root);

}  // namespace dorix
