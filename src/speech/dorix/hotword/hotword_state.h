// One recognizer: everything that changes while a hotword model listens.

#pragma once

#include <cstdint>

#include "speech/dorix/frontend/structs.h"
#include "speech/dorix/hotword/deep_hotword_state.h"
#include "speech/dorix/hotword/hotword_data.h"
#include "speech/dorix/nn/nn_state.h"
#include "speech/dorix/verifier/speaker_model.h"
#include "speech/dorix/verifier/verifier.h"

namespace dorix {

inline constexpr int64_t kNoDetection = -1;

struct HotwordState {
  const HotwordData* data = nullptr;
  FrontendState frontend_state;  // Its `stacker_extend_count` is the current frame's index.

  // The three networks take turns with one input buffer.
  uint32_t input_buffer_size = 0;
  int16_t* input_buffer = nullptr;

  DeepHotwordState* main_deep_state = nullptr;
  NnState* main_nn_state = nullptr;
  int64_t detection_frame = kNoDetection;  // The latest since the main detector was last reset.

  // Null, and the rest unused, without a first stage.
  DeepHotwordState* first_stage_deep_state = nullptr;
  NnState* first_stage_nn_state = nullptr;
  bool main_active = false;
  int32_t hold_countdown = 0;

  // Null without speaker slots.
  DeepVerifierState* verifier_state = nullptr;
  NnState* verifier_nn_state = nullptr;
  int32_t num_speakers = 0;
  DeepVerifierSpeakerModel** speaker_models = nullptr;

  bool enrollment_mode = false;
};

// `num_speakers` is ignored when the model has no verifier.
HotwordState* HotwordStateAlloc(const HotwordData* data, int32_t num_speakers, MemoryArena* arena);

// Back to the state as it was made, but for its speaker models.
void HotwordStateReset(HotwordState* state);

// Makes the main detector forget what it has heard.
void HotwordMainModelReset(HotwordState* state);

}  // namespace dorix
