// What the speaker verifier says of one utterance. Scores run from 0 to 1 in steps of 1/256.

#pragma once

#include <cstdint>

namespace dorix {

struct ConfidenceIntervalFired {
  uint32_t label = 0;
  bool fired = false;  // The best score lies in this band.
};

struct DeepVerifierResult {
  int32_t best_speaker = -1;  // The slot with the best score, or -1 when none was scored.

  // Which of the verifier's three thresholds the best score reaches.
  bool speaker_detected = false;
  bool should_adapt = false;
  bool authenticated = false;

  float* speaker_scores = nullptr;  // For each slot; 0 where nobody is enrolled.
  int32_t num_speakers = 0;

  int32_t num_intervals = 0;
  ConfidenceIntervalFired* interval_fired = nullptr;
};

}  // namespace dorix
