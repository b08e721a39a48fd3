// What the hotword detector reports. Times and frame indices count from the latest reset.

#pragma once

#include <cstdint>

#include "speech/dorix/verifier/verifier_result.h"

namespace dorix {

struct ResultDetails {
  int32_t frame_firing_indices_size = 0;    // The targets of the detector's longest phrase.
  int64_t* frame_firing_indices = nullptr;  // The frame at which each target was matched.
};

// Where one phrase stands after the network's latest output.
struct DeepHotwordResult {
  bool fired = false;
  bool low_confidence = false;  // The previous score lay in the band just under the threshold.
  bool end_hint = false;        // The score was falling when the phrase last fired.
  int32_t int_score = 0;        // Q15.
  int64_t start_time_ms = -1;
  int64_t end_time_ms = 0;
  ResultDetails* result_details = nullptr;

  // The mean signal power during the phrase and before it, measured when it fires.
  float hotword_power = 0;
  float background_power = 0;

  const char* phrase = nullptr;  // Any bytes of the model file, not terminated; null when empty.
  int32_t phrase_length = 0;
};

// Its pointers lead into the recognizer's state, and what they point to changes with the next call.
struct HotwordProcessResult {
  bool speech_detected = false;  // Always set.
  bool hotword_detected = false;
  bool idle_timeout = false;  // Never set.

  // One for each phrase; none when the main detector had nothing to report.
  DeepHotwordResult* hotword_results = nullptr;
  int32_t num_hotword_results = 0;

  const DeepVerifierResult* verifier_result = nullptr;  // Null unless the verifier ran.
};

// The turns of a model with a first stage.
enum HotwordEvent : int32_t {
  kHotwordEventMainModelReset = 1,   // The hold-over ran out, and the first stage is alone again.
  kHotwordEventCatchUpDone = 2,      // The main detector has reached the newest frame.
  kHotwordEventFirstStageFired = 3,  // The main detector is about to catch up.
};

// Runs inside HotwordProcess, on its thread.
using HotwordEventCallback = void (*)(HotwordEvent event, void* context);

}  // namespace dorix
