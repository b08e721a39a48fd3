// A hotword model, derived from its file and checked. Recognizers share it and only read it.

#pragma once

#include <cstdint>

#include "speech/dorix/frontend/structs.h"
#include "speech/dorix/hotword/deep_hotword_data.h"
#include "speech/dorix/hotword/hotword_model_config.h"
#include "speech/dorix/hotword/hotword_result.h"
#include "speech/dorix/nn/input_window.h"
#include "speech/dorix/nn/nn_model.h"
#include "speech/dorix/verifier/verifier.h"

namespace dorix {

struct HotwordParams {
  uint32_t sample_rate = 0;
  HotwordEventCallback event_callback = nullptr;
  void* event_callback_context = nullptr;
};

struct HotwordData {
  uint32_t sample_rate = 0;
  HotwordModelConfig model_config;
  FrontendData frontend_data;

  DeepHotwordData* main_deep_data = nullptr;
  NnModel* main_model = nullptr;
  InputWindow* main_window = nullptr;

  // Null without a verifier.
  DeepVerifierData* verifier_data = nullptr;
  NnModel* verifier_model = nullptr;
  InputWindow* verifier_window = nullptr;

  // Null without a first stage.
  DeepHotwordData* first_stage_deep_data = nullptr;
  NnModel* first_stage_model = nullptr;
  InputWindow* first_stage_window = nullptr;

  HotwordEventCallback event_callback = nullptr;
  void* event_callback_context = nullptr;
};

// Null for a model that cannot be run. Only the main network is needed.
HotwordData* HotwordDataAlloc(const HotwordParams* params, const HotwordModelConfig* config,
                              const NnModelConfig* main_network,
                              const NnModelConfig* first_stage_network,
                              const NnModelConfig* verifier_network, MemoryArena* arena);

// The frontend keeps the contexts that the first stage's window gave it.
void HotwordDataDropFirstStage(HotwordData* data);

}  // namespace dorix
