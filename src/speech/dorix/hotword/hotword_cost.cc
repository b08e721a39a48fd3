#include "speech/dorix/hotword/hotword_cost.h"

#include <algorithm>

#include "base/cost_limits.h"
#include "speech/dorix/frontend/frontend.h"
#include "speech/dorix/hotword/deep_hotword_detect.h"
#include "speech/dorix/hotword/hotword_state.h"
#include "speech/dorix/verifier/dvector.h"
#include "speech/dorix/verifier/speaker_model.h"

namespace dorix {
namespace {

// Keeps the search of a whole step within the limit for a run, and so its sums within 64 bits.
// Every window of complete data runs at least once a step.
bool DetectorIsFastEnough(const DeepHotwordData* detector, const InputWindow* window) {
  return DeepHotwordDetectOperations(detector) <= kMaxOperationsPerFrame / window->count;
}

// The work of clearing a state that its reset clears nearly whole, the frontend's or a network's:
// an operation for every two of the bytes that a trial allocation counts, as measured. Unbearable
// when the trial fails.
template <typename Alloc>
int64_t ClearingOperations(Alloc alloc) {
  int64_t bytes = 0;
  const bool fits = FitsOneObject([&](MemoryArena* trial) {
    const auto* const state = alloc(trial);
    bytes = static_cast<int64_t>(trial->used);
    return state;
  });
  return fits ? bytes / kBytesPerOperation : kUnbearableOperations;
}

int64_t NetworkResetOperations(const NnModel* model, const InputWindow* window) {
  return ClearingOperations([&](MemoryArena* trial) { return NnStateAlloc(window, model, trial); });
}

int64_t DetectorStepOperations(const NnModel* model, const InputWindow* window,
                               const DeepHotwordData* detector, const FrontendData& frontend) {
  return NnModelStepOperations(model, window, frontend.filterbank_data.num_channels) +
         DeepHotwordDetectOperations(detector) * window->count;
}

int64_t DetectorResetOperations(const NnModel* model, const InputWindow* window,
                                const DeepHotwordData* detector) {
  return NetworkResetOperations(model, window) + DeepHotwordStateResetOperations(detector);
}

int64_t MainStepOperations(const HotwordData& data) {
  const FrontendData& frontend = data.frontend_data;
  const int64_t powers = int64_t{data.main_deep_data->num_hotwords} * kOperationsPerPowerFrame *
                         (kSignalPowerHistoryMs / frontend.frame_step_ms);
  return DetectorStepOperations(data.main_model, data.main_window, data.main_deep_data, frontend) +
         powers;
}

// The network on each of its windows, the verdict on every speaker slot, and the resets before
// them. Saturates at kUnbearableOperations, like the next.
int64_t VerifierRunOperations(const HotwordData& data, int32_t num_speakers) {
  if (data.verifier_model == nullptr) return 0;
  const auto outputs = static_cast<int32_t>(NnModelOutputSize(data.verifier_model));
  return std::min(NnModelStepOperations(data.verifier_model, data.verifier_window,
                                        data.frontend_data.filterbank_data.num_channels) +
                      NetworkResetOperations(data.verifier_model, data.verifier_window) +
                      DvectorVerdictOperations(data.verifier_data, outputs,
                                               data.verifier_window->count, num_speakers),
                  kUnbearableOperations);
}

int64_t VerifierResetOperations(const HotwordData& data, int32_t num_speakers) {
  if (data.verifier_model == nullptr) return 0;
  const auto outputs = static_cast<int32_t>(NnModelOutputSize(data.verifier_model));
  return NetworkResetOperations(data.verifier_model, data.verifier_window) +
         DeepVerifierStateResetOperations(data.verifier_data, outputs, num_speakers);
}

// What the caller's reset clears: the frontend, the networks' input, and every detector and
// network.
int64_t RecognizerResetOperations(const HotwordData& data, int32_t num_speakers) {
  const auto history = static_cast<int32_t>(data.model_config.stacker_history_frames);
  int64_t operations = ClearingOperations([&](MemoryArena* trial) {
    return FrontendStateAlloc(history, &data.frontend_data, nullptr, trial);
  });
  for (const NnModel* model : {data.main_model, data.first_stage_model, data.verifier_model}) {
    if (model != nullptr) operations += NnModelInputBufferSize(model);
  }
  operations += DetectorResetOperations(data.main_model, data.main_window, data.main_deep_data);
  if (data.first_stage_model != nullptr) {
    operations += DetectorResetOperations(data.first_stage_model, data.first_stage_window,
                                          data.first_stage_deep_data);
  }
  return std::min(operations + VerifierResetOperations(data, num_speakers), kUnbearableOperations);
}

// With a first stage, the main detector runs on every step on which it is awake; and when the first
// stage wakes it, it first catches up over the whole history in one burst. It falls asleep only
// after the hold-over and one more step without a firing, so two bursts are at least the hold-over
// and two steps apart, and the hold-over's steps come with each. Over a stream the work of that
// cycle is spread over its steps, and a burst never takes longer than the second that holds it.
// The reset as it falls asleep takes the place of the caller's on that step, which counts more.
int64_t MainOperationsPerSecond(const HotwordData& data, int64_t step_samples) {
  const int64_t step = MainStepOperations(data);
  const int64_t every_step = OperationsOver(data.sample_rate, step_samples, step);
  if (data.first_stage_model == nullptr) return every_step;
  const int64_t hold = data.model_config.first_stage_hold_frames;
  const int64_t history = data.model_config.stacker_history_frames;
  const int64_t catch_up_steps = history / data.frontend_data.OBSOLETE_stacker_step + 1;
  const int64_t cycle_samples = RepeatedOperations(hold + 2, step_samples);
  const int64_t cycle = RepeatedOperations(catch_up_steps + hold, step);
  return std::max(every_step, OperationsOver(data.sample_rate, cycle_samples, cycle));
}

// Every call reports each phrase of the main detector, and Java copies each into its own object
// with a call into the VM for each field: 512 operations, as measured, more than the time of its
// search and its power together. The ideal buffer makes a call of every step.
int64_t ReportOperations(const HotwordData& data) {
  return int64_t{data.main_deep_data->num_hotwords} * kOperationsPerReportedPhrase;
}

// The calls from Java that a step can make with the ideal buffer: its own, and after a detection on
// it the caller's reset and, with a verifier, an adaptation, which makes its result and an array of
// the speaker's model, at about an operation a byte of the array.
int64_t CallOperations(const HotwordData& data) {
  if (data.verifier_model == nullptr) return RepeatedOperations(2, kOperationsPerCall);
  const auto model_bytes = static_cast<int64_t>(HotwordDataSpeakerModelSize(&data));
  return RepeatedOperations(3, kOperationsPerCall) + 2 * kOperationsPerObject + model_bytes;
}

// With one speaker slot. More are the caller's choice: HotwordSpeakersAreBearable judges their
// work, and the recognizer's arena their memory.
bool StateFits(const HotwordData* data) {
  return FitsOneObject(
      [&](MemoryArena* trial) { return HotwordStateAlloc(data, /*num_speakers=*/1, trial); });
}

}  // namespace

uint64_t HotwordDataSpeakerModelSize(const HotwordData* data) {
  if (data->verifier_model == nullptr) return 0;
  DeepVerifierSpeakerModel model;
  model.activations_size = NnModelOutputSize(data->verifier_model);
  return DeepVerifierSpeakerModelSize(&model, 0);
}

int64_t HotwordOperationsPerSecond(const HotwordData* data, int32_t num_speakers) {
  const FrontendData& frontend = data->frontend_data;
  const auto step_samples = static_cast<int64_t>(FrontendSamplesPerWindow(&frontend));
  // The main detector may fire on every step, and the caller then resets the recognizer. Only one
  // reset a step can follow a detection, for the caller offers a step at a time. Before it, an
  // enrolment adapts a speaker's model to the phrase, which runs the verifier once more: its
  // averaging costs less than the pooling of that run.
  int64_t step = CallOperations(*data) + ReportOperations(*data) +
                 RepeatedOperations(2, VerifierRunOperations(*data, num_speakers)) +
                 RecognizerResetOperations(*data, num_speakers);
  if (data->first_stage_model != nullptr) {
    step += DetectorStepOperations(data->first_stage_model, data->first_stage_window,
                                   data->first_stage_deep_data, frontend);
  }
  return OperationsOver(data->sample_rate, frontend.frame_step,
                        FrontendFrameOperations(&frontend)) +
         OperationsOver(data->sample_rate, step_samples, step) +
         MainOperationsPerSecond(*data, step_samples);
}

bool HotwordCostIsBearable(const HotwordData* data) {
  return StateFits(data) && DetectorIsFastEnough(data->main_deep_data, data->main_window) &&
         (data->first_stage_deep_data == nullptr ||
          DetectorIsFastEnough(data->first_stage_deep_data, data->first_stage_window)) &&
         HotwordSpeakersAreBearable(data, 1);
}

bool HotwordSpeakersAreBearable(const HotwordData* data, int32_t num_speakers) {
  return num_speakers >= 0 &&
         HotwordOperationsPerSecond(data, num_speakers) <= kMaxOperationsPerSecond;
}

}  // namespace dorix
