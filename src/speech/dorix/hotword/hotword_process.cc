/*
 * Feeds samples to the frontend and sends each finished frame through the detectors. HandleFrame
 * runs the main detector directly, or behind the first stage when there is one; a detection then
 * goes to the verifier, and weak firings are dropped last. The recognizer's state carries the
 * stacker's position, whether the main detector is awake and its hold-over from one call to the
 * next.
 */
#include "speech/dorix/hotword/hotword_process.h"

#include <algorithm>

#include "speech/dorix/frontend/frontend.h"
#include "speech/dorix/hotword/detector_step.h"

namespace dorix {
namespace {

void Notify(const HotwordData& data, HotwordEvent event) {
  if (data.event_callback != nullptr) data.event_callback(event, data.event_callback_context);
}

// Runs the main detector over the frames before the current one, and then on that.
void CatchUp(HotwordState* state, HotwordProcessResult* result) {
  const HotwordData& data = *state->data;
  FrontendState* const frontend = &state->frontend_state;
  // Taken before the rewind, which moves this counter back. If it goes from 100 to 90, the loop
  // runs frames 90 to 99 and the step after it runs frame 100. That one is not advanced past here,
  // since HotwordProcessSamples does so for every frame.
  const int64_t first_stage_frame = frontend->stacker_extend_count;

  Notify(data, kHotwordEventFirstStageFired);
  FrontendRewindStacker(&data.frontend_data, frontend);
  while (frontend->stacker_extend_count < first_stage_frame) {
    HotwordMainModelStep(state, result);
    FrontendAdvanceStacker(&data.frontend_data, frontend);
  }
  HotwordMainModelStep(state, result);
  Notify(data, kHotwordEventCatchUpDone);
}

// Runs the first stage, and the main detector if it is awake. Returns whether it is.
bool RunBothStages(HotwordState* state, HotwordProcessResult* result) {
  // Kept from before the update, to tell waking, which needs a catch-up, from running on, which
  // must not repeat frames.
  const bool was_active = state->main_active;
  if (HotwordFirstStageStep(state)) {
    state->main_active = true;
    // Each firing restarts the full hold-over. With a hold of 2 and the last firing on step 10,
    // steps 11 and 12 count down to 0 and still run the main detector, and step 13 puts it to
    // sleep.
    state->hold_countdown = static_cast<int32_t>(state->data->model_config.first_stage_hold_frames);
  } else if (was_active && state->hold_countdown >= 1) {
    --state->hold_countdown;
  } else {
    state->main_active = false;
  }

  if (state->main_active && was_active) {
    HotwordMainModelStep(state, result);
  } else if (state->main_active) {
    CatchUp(state, result);
  } else if (was_active) {
    // The detector will miss frames while asleep, so it must not carry old scores into the next
    // catch-up.
    HotwordMainModelReset(state);
    Notify(*state->data, kHotwordEventMainModelReset);
  }
  return state->main_active;
}

// A phrase that fires with low confidence counts only from a known speaker, or during enrollment.
void DropUntrustedFirings(const HotwordState& state, HotwordProcessResult* result) {
  DeepHotwordResult* const first = result->hotword_results;
  DeepHotwordResult* const end = first + result->num_hotword_results;
  // One confident firing is enough to keep them all, weak ones included.
  const bool confident = std::any_of(first, end, [](const DeepHotwordResult& phrase) {
    return phrase.fired && !phrase.low_confidence;
  });
  const bool known_speaker =
      result->verifier_result != nullptr && result->verifier_result->speaker_detected;
  if (confident || known_speaker || state.enrollment_mode) return;

  // Clearing the flag as well lets HotwordProcessSamples go on to the next frame instead of
  // returning.
  result->hotword_detected = false;
  std::for_each(first, end, [](DeepHotwordResult& phrase) { phrase.fired = false; });
}

void HandleFrame(HotwordState* state, HotwordProcessResult* result) {
  if (state->first_stage_deep_state == nullptr) {
    HotwordMainModelStep(state, result);
  } else if (!RunBothStages(state, result)) {
    return;
  }
  // Must come before the filter, which reads the verifier's result.
  if (result->hotword_detected) DeepVerifierRun(state, result, 0);
  DropUntrustedFirings(*state, result);
}

}  // namespace

void HotwordProcessSamples(HotwordState* state, const int16_t* samples, size_t count,
                           size_t* consumed, HotwordProcessResult* result) {
  const FrontendData* const frontend_data = &state->data->frontend_data;
  FrontendState* const frontend = &state->frontend_state;
  *result = {};
  *consumed = 0;
  while (*consumed < count) {
    *consumed +=
        FrontendAddSamples(samples + *consumed, count - *consumed, frontend_data, frontend);
    while (FrontendProcessFrames(frontend_data, frontend)) {
      HandleFrame(state, result);
      // Advances before the return below, so that the next call does not meet the detected frame
      // again. After a detection with 480 of 1600 samples consumed, the caller offers the other
      // 1120.
      FrontendAdvanceStacker(frontend_data, frontend);
      if (result->hotword_detected) return;
    }
  }
}

}  // namespace dorix
