#include "speech/dorix/hotword/hotword_state.h"

#include <algorithm>

namespace dorix {
namespace {

bool AllocDetector(const DeepHotwordData* deep_data, const InputWindow* window,
                   const NnModel* model, DeepHotwordState** deep_state, NnState** nn_state,
                   MemoryArena* arena) {
  *deep_state = DeepHotwordStateAlloc(deep_data, arena);
  if (*deep_state == nullptr) return false;
  *nn_state = NnStateAlloc(window, model, arena);
  return *nn_state != nullptr;
}

bool AllocDetectors(const HotwordData& data, HotwordState* state, MemoryArena* arena) {
  return AllocDetector(data.main_deep_data, data.main_window, data.main_model,
                       &state->main_deep_state, &state->main_nn_state, arena) &&
         (data.first_stage_model == nullptr ||
          AllocDetector(data.first_stage_deep_data, data.first_stage_window, data.first_stage_model,
                        &state->first_stage_deep_state, &state->first_stage_nn_state, arena));
}

bool AllocVerifier(const HotwordData& data, HotwordState* state, MemoryArena* arena) {
  if (!MemoryArenaNewArray(state->num_speakers, &state->speaker_models, arena)) return false;
  state->verifier_state = DeepVerifierStateAlloc(
      data.verifier_data, NnModelOutputSize(data.verifier_model), state->num_speakers, arena);
  if (state->verifier_state == nullptr) return false;
  for (int32_t slot = 0; slot < state->num_speakers; ++slot) {
    state->speaker_models[slot] =
        DeepVerifierSpeakerModelAlloc(data.verifier_data, state->verifier_state, arena);
    if (state->speaker_models[slot] == nullptr) return false;
  }
  state->verifier_nn_state = NnStateAlloc(data.verifier_window, data.verifier_model, arena);
  return state->verifier_nn_state != nullptr;
}

bool AllocInputBuffer(const HotwordData& data, HotwordState* state, MemoryArena* arena) {
  NnModel* const verifier_model = state->num_speakers != 0 ? data.verifier_model : nullptr;
  for (const NnModel* model : {data.main_model, data.first_stage_model, verifier_model}) {
    if (model == nullptr) continue;
    state->input_buffer_size = std::max(state->input_buffer_size, NnModelInputBufferSize(model));
  }
  return MemoryArenaAllocArray(state->input_buffer_size, &state->input_buffer, arena,
                               {0, kNnInputGroupSize});
}

}  // namespace

HotwordState* HotwordStateAlloc(const HotwordData* data, int32_t num_speakers, MemoryArena* arena) {
  auto* const state = MemoryArenaNew<HotwordState>(nullptr, arena);
  if (state == nullptr) return nullptr;
  state->data = data;
  state->num_speakers = data->verifier_data != nullptr ? num_speakers : 0;

  const auto history_frames = static_cast<int32_t>(data->model_config.stacker_history_frames);
  const bool built = FrontendStateAlloc(history_frames, &data->frontend_data,
                                        &state->frontend_state, arena) != nullptr &&
                     AllocDetectors(*data, state, arena) &&
                     (state->num_speakers == 0 || AllocVerifier(*data, state, arena)) &&
                     AllocInputBuffer(*data, state, arena);
  return built ? state : nullptr;
}

void HotwordStateReset(HotwordState* state) {
  FrontendStateReset(&state->frontend_state);
  std::fill_n(state->input_buffer, state->input_buffer_size, 0);
  HotwordMainModelReset(state);
  state->main_active = false;
  state->hold_countdown = 0;
  if (state->first_stage_deep_state != nullptr) {
    DeepHotwordStateReset(state->first_stage_deep_state);
    NnStateReset(state->first_stage_nn_state);
  }
  if (state->verifier_state != nullptr) {
    DeepVerifierStateReset(state->verifier_state);
    NnStateReset(state->verifier_nn_state);
  }
  state->enrollment_mode = false;
}

void HotwordMainModelReset(HotwordState* state) {
  state->detection_frame = kNoDetection;
  NnStateReset(state->main_nn_state);
  DeepHotwordStateReset(state->main_deep_state);
}

}  // namespace dorix
