#include "speech/dorix/hotword/hotword_cost.h"

#include <algorithm>

#include "base/cost_limits.h"
#include "speech/dorix/hotword/deep_hotword_detect.h"
#include "speech/dorix/hotword/hotword_state.h"

namespace dorix {
namespace {

// A catch-up does the work of many frames at once, but is rare.
constexpr int64_t kMaxCatchUpOperations = 4 * kMaxOperationsPerFrame;

bool DetectorIsFastEnough(const DeepHotwordData* detector, const InputWindow* window) {
  return DeepHotwordDetectOperations(detector) <=
         kMaxOperationsPerFrame / std::max(window->count, 1);
}

// For a detector that is fast enough, so that the product cannot overflow.
int64_t MainStepOperations(const HotwordData& data) {
  const FrontendData& frontend = data.frontend_data;
  const int64_t network = NnModelStepOperations(data.main_model, data.main_window,
                                                frontend.filterbank_data.num_channels);
  const int64_t search =
      DeepHotwordDetectOperations(data.main_deep_data) * std::max(data.main_window->count, 0);
  // Every phrase that fires has its power measured over the whole history.
  const int64_t powers =
      int64_t{data.main_deep_data->num_hotwords} * (kSignalPowerHistoryMs / frontend.frame_step_ms);
  return network + search + powers;
}

bool FirstStageIsFastEnough(const HotwordData& data) {
  const int64_t history = data.model_config.stacker_history_frames;
  const int64_t catch_up_steps = history / data.frontend_data.OBSOLETE_stacker_step + 1;
  return DetectorIsFastEnough(data.first_stage_deep_data, data.first_stage_window) &&
         MainStepOperations(data) <= kMaxCatchUpOperations / catch_up_steps;
}

// With one speaker slot. More are the caller's choice, and the recognizer's arena limits those.
bool StateFits(const HotwordData* data) {
  return FitsOneObject(
      [&](MemoryArena* trial) { return HotwordStateAlloc(data, /*num_speakers=*/1, trial); });
}

}  // namespace

bool HotwordCostIsBearable(const HotwordData* data) {
  return StateFits(data) && DetectorIsFastEnough(data->main_deep_data, data->main_window) &&
         (data->first_stage_deep_data == nullptr || FirstStageIsFastEnough(*data));
}

}  // namespace dorix
