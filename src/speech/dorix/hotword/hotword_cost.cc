#include "speech/dorix/hotword/hotword_cost.h"

#include <algorithm>

#include "base/cost_limits.h"
#include "speech/dorix/frontend/frontend.h"
#include "speech/dorix/hotword/deep_hotword_detect.h"
#include "speech/dorix/hotword/hotword_state.h"

namespace dorix {
namespace {

// Keeps the search of a whole step within the limit for a run, and so its sums within 64 bits.
// Every window of complete data runs at least once a step.
bool DetectorIsFastEnough(const DeepHotwordData* detector, const InputWindow* window) {
  return DeepHotwordDetectOperations(detector) <= kMaxOperationsPerFrame / window->count;
}

int64_t DetectorStepOperations(const NnModel* model, const InputWindow* window,
                               const DeepHotwordData* detector, const FrontendData& frontend) {
  return NnModelStepOperations(model, window, frontend.filterbank_data.num_channels) +
         DeepHotwordDetectOperations(detector) * window->count;
}

int64_t MainStepOperations(const HotwordData& data) {
  const FrontendData& frontend = data.frontend_data;
  // Every phrase that fires has its power measured over the whole history, at some four operations
  // for each of its frames, as measured.
  constexpr int64_t kOperationsPerPowerFrame = 4;
  const int64_t powers = int64_t{data.main_deep_data->num_hotwords} * kOperationsPerPowerFrame *
                         (kSignalPowerHistoryMs / frontend.frame_step_ms);
  return DetectorStepOperations(data.main_model, data.main_window, data.main_deep_data, frontend) +
         powers;
}

// The network on each of its windows, the pooling of their outputs, and the score of one speaker:
// more slots are the caller's choice, and the recognizer's memory bounds them.
int64_t VerifierRunOperations(const HotwordData& data) {
  if (data.verifier_model == nullptr) return 0;
  const int64_t outputs = NnModelOutputSize(data.verifier_model);
  return NnModelStepOperations(data.verifier_model, data.verifier_window,
                               data.frontend_data.filterbank_data.num_channels) +
         outputs * (data.verifier_window->count + 2);
}

// With a first stage, the main detector runs on every step on which it is awake; and when the first
// stage wakes it, it first catches up over the whole history in one burst. It falls asleep only
// after the hold-over and one more step without a firing, so two bursts are at least the hold-over
// and two steps apart, and the hold-over's steps come with each. Over a stream the work of that
// cycle is spread over its steps, and a burst never takes longer than the second that holds it.
int64_t MainOperationsPerSecond(const HotwordData& data, int64_t step_samples,
                                uint32_t sample_rate) {
  const int64_t step = MainStepOperations(data);
  const int64_t every_step = OperationsOver(sample_rate, step_samples, step);
  if (data.first_stage_model == nullptr) return every_step;
  const int64_t hold = data.model_config.first_stage_hold_frames;
  const int64_t history = data.model_config.stacker_history_frames;
  const int64_t catch_up_steps = history / data.frontend_data.OBSOLETE_stacker_step + 1;
  const int64_t cycle_samples = RepeatedOperations(hold + 2, step_samples);
  const int64_t cycle = RepeatedOperations(catch_up_steps + hold, step);
  return std::max(every_step, OperationsOver(sample_rate, cycle_samples, cycle));
}

// With one speaker slot. More are the caller's choice, and the recognizer's arena limits those.
bool StateFits(const HotwordData* data) {
  return FitsOneObject(
      [&](MemoryArena* trial) { return HotwordStateAlloc(data, /*num_speakers=*/1, trial); });
}

}  // namespace

int64_t HotwordOperationsPerSecond(const HotwordData* data, uint32_t sample_rate) {
  const FrontendData& frontend = data->frontend_data;
  const auto step_samples = static_cast<int64_t>(FrontendSamplesPerWindow(&frontend));
  int64_t step = VerifierRunOperations(*data);
  if (data->first_stage_model != nullptr) {
    step += DetectorStepOperations(data->first_stage_model, data->first_stage_window,
                                   data->first_stage_deep_data, frontend);
  }
  return OperationsOver(sample_rate, frontend.frame_step, FrontendFrameOperations(&frontend)) +
         OperationsOver(sample_rate, step_samples, step) +
         MainOperationsPerSecond(*data, step_samples, sample_rate);
}

bool HotwordCostIsBearable(const HotwordData* data, uint32_t sample_rate) {
  return StateFits(data) && DetectorIsFastEnough(data->main_deep_data, data->main_window) &&
         (data->first_stage_deep_data == nullptr ||
          DetectorIsFastEnough(data->first_stage_deep_data, data->first_stage_window)) &&
         HotwordOperationsPerSecond(data, sample_rate) <= kMaxOperationsPerSecond;
}

}  // namespace dorix
