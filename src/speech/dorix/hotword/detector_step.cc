/*
 * Carries one step of audio from the frontend through a network to a detector or the speaker
 * verifier. The networks share one input buffer, so they run one after another. Detectors keep
 * their results between steps, and a latched one repeats them when its network gives no outputs.
 * The verifier instead starts afresh for each utterance and goes through all its windows before it
 * scores.
 */
#include "speech/dorix/hotword/detector_step.h"

#include "speech/dorix/frontend/frontend.h"
#include "speech/dorix/hotword/deep_hotword_detect.h"
#include "speech/dorix/nn/input_window_cursor.h"
#include "speech/dorix/nn/nn_forward.h"
#include "speech/dorix/verifier/dvector.h"

namespace dorix {
namespace {

struct Network {
  const InputWindow* window;
  const NnModel* model;
  NnState* state;
};

// Runs the network on each window of one step, and hands what outputs it gives to `take`, until
// that returns true. Returns whether it did.
template <typename Take>
bool RunWindows(const Network& network, int32_t frames_back, HotwordState* state, Take take) {
  InputWindowCursor cursor;
  InputWindowCursorInit(network.window, &state->data->frontend_data, &state->frontend_state,
                        frames_back, &cursor);
  for (int32_t i = 0; i < cursor.count; ++i) {
    InputWindowGather(&cursor, i, state->input_buffer);
    const int16_t* const outputs = NnForward(state->input_buffer, network.model, network.state);
    // The outputs are used before the next window is gathered. Once `take` is satisfied, the
    // step's remaining windows are not run.
    if (outputs != nullptr && take(outputs)) return true;
  }
  return false;
}

// A network with a hop gives no outputs on some frames. A `latched` detector stands by its latest
// results on those, so that it fires without gaps.
bool DeepHotwordStep(const Network& network, const DeepHotwordData* data, bool latched,
                     DeepHotwordState* detector, HotwordState* state,
                     HotwordProcessResult* result) {
  // Scoring reads the detector's own copy, so a change of mode takes effect at the next step.
  detector->enrollment_mode = state->enrollment_mode;
  bool has_results = latched;
  RunWindows(network, 0, state, [&](const int16_t* outputs) {
    has_results = true;
    return DeepHotwordDetect(outputs, state->frontend_state.stacker_extend_count, data, detector);
  });
  if (!has_results) return false;
  // These point into the detector, whose next posterior overwrites them. With nothing to report,
  // `result` is left untouched.
  result->hotword_results = detector->hotword_results;
  result->num_hotword_results = detector->num_hotwords;
  // Asks the stored results and not RunWindows, which returns false when a latched detector got no
  // outputs.
  return DeepHotwordAnyFired(detector);
}

void MeasurePowers(const HotwordState& state, DeepHotwordState* detector) {
  for (int32_t i = 0; i < detector->num_hotwords; ++i) {
    DeepHotwordResult& phrase = detector->hotword_results[i];
    // Results outlive a step, so powers from an earlier detection are cleared even for phrases
    // that have not fired now.
    phrase.hotword_power = 0;
    phrase.background_power = 0;
    if (!phrase.fired) continue;
    FrontendSignalPowers(detector->start_offsets[i], &state.data->frontend_data,
                         &state.frontend_state, &phrase.hotword_power, &phrase.background_power);
  }
}

}  // namespace

// Holds its latest results while `main_active` is set. The phrases' results are dropped, and the
// caller gets only the verdict.
bool HotwordFirstStageStep(HotwordState* state) {
  const HotwordData& data = *state->data;
  const Network network = {data.first_stage_window, data.first_stage_model,
                           state->first_stage_nn_state};
  HotwordProcessResult unreported;
  return DeepHotwordStep(network, data.first_stage_deep_data, state->main_active,
                         state->first_stage_deep_state, state, &unreported);
}

bool HotwordMainModelStep(HotwordState* state, HotwordProcessResult* result) {
  const HotwordData& data = *state->data;
  const Network network = {data.main_window, data.main_model, state->main_nn_state};
  // Read before the detection below is recorded, so a first detection needs outputs of its own.
  // Each step that fires, latched or not, moves the recorded frame on.
  const bool latched = state->detection_frame != kNoDetection;
  result->hotword_detected =
      DeepHotwordStep(network, data.main_deep_data, latched, state->main_deep_state, state, result);
  if (result->hotword_detected) {
    state->detection_frame = state->frontend_state.stacker_extend_count;
    MeasurePowers(*state, state->main_deep_state);
  }
  return result->hotword_detected;
}

void DeepVerifierRun(HotwordState* state, HotwordProcessResult* result, int32_t frames_back) {
  DeepVerifierState* const verifier = state->verifier_state;
  if (verifier == nullptr) return;
  const HotwordData& data = *state->data;
  const Network network = {data.verifier_window, data.verifier_model, state->verifier_nn_state};

  // Accumulation must start from an empty verifier, or the previous utterance would count in this
  // one's score.
  DeepVerifierStateReset(verifier);
  RunWindows(network, frames_back, state, [&](const int16_t* outputs) {
    DvectorAccumulate(outputs, data.verifier_data, verifier);
    return false;
  });
  DvectorScoreSpeakers(data.verifier_data, state->speaker_models, verifier);
  result->verifier_result = &verifier->verifier_result;
  // The next utterance must not start from this one's network history.
  NnStateReset(network.state);
}

void DeepVerifierAdapt(HotwordState* state, int32_t slot, float* score) {
  // The stacker has advanced by one step since the detection.
  HotwordProcessResult unreported;
  // The run leaves the utterance in the verifier's state, where the adaptation reads it, so it
  // must come first.
  DeepVerifierRun(state, &unreported, state->data->frontend_data.OBSOLETE_stacker_step);
  DvectorAdaptSpeakerModel(state->data->verifier_data, state->verifier_state,
                           state->speaker_models[slot], score);
}

}  // namespace dorix
