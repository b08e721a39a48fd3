/*
 * Derives the verifier's fixed data from its configuration and allocates the state that changes
 * with each utterance. Scores given as fractions become Q8 integers once, here. The state takes
 * its interval count and labels from the data, so the data is made first; a reset then readies the
 * state for the next utterance without allocating.
 */
#include "speech/dorix/verifier/verifier.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace dorix {
namespace {

// 0.5 becomes 128 and 1 becomes 256, which is one too many for 8 bits, hence the 16-bit type.
uint16_t ToScore(float value) {
  return static_cast<uint16_t>(SaturateToInt32(value * kPerfectSpeakerScore));
}

}  // namespace

// Copies all it needs, so the result holds no pointer into `config`.
DeepVerifierData* DeepVerifierDataAlloc(const DeepVerifierConfig* config, MemoryArena* arena) {
  auto* const data = MemoryArenaNew<DeepVerifierData>(nullptr, arena);
  if (data == nullptr || !MemoryArenaAllocArray(config->num_intervals, &data->intervals, arena)) {
    return nullptr;
  }
  data->id = config->id;
  data->threshold = ToScore(config->threshold);
  data->dvector_type = config->dvector_type;
  data->adaptation_threshold = ToScore(config->adaptation_threshold);
  data->authentication_threshold = ToScore(config->authentication_threshold);
  data->max_voice_unlock_impostor_attempts = config->max_voice_unlock_impostor_attempts;
  data->num_intervals = static_cast<int32_t>(config->num_intervals);
  for (int32_t i = 0; i < data->num_intervals; ++i) {
    const ConfidenceIntervalConfig& interval = config->intervals[i];
    // Bands that share a boundary in the configuration still share it here, as equal floats
    // convert to equal scores.
    data->intervals[i] = {interval.label, ToScore(interval.left_boundary_inclusive),
                          ToScore(interval.right_boundary_exclusive)};
  }
  return data;
}

DeepVerifierState* DeepVerifierStateAlloc(const DeepVerifierData* data, int32_t dimension,
                                          int32_t num_speakers, MemoryArena* arena) {
  auto* const state = MemoryArenaNew<DeepVerifierState>(nullptr, arena);
  if (state == nullptr) return nullptr;
  DeepVerifierResult& result = state->verifier_result;
  constexpr ArrayLayout kGroups = {0, kActivationGroup};
  if (!MemoryArenaAllocArray(dimension, &state->activations_sum, arena, kGroups) ||
      !MemoryArenaAllocArray(dimension, &state->activations_work_buffer, arena, kGroups) ||
      !MemoryArenaAllocArray(num_speakers, &result.speaker_scores, arena) ||
      !MemoryArenaAllocArray(data->num_intervals, &result.interval_fired, arena)) {
    return nullptr;
  }
  // The sizes are set even in a trial, because DeepVerifierSpeakerModelAlloc takes its dimension
  // from this state.
  state->speakers_size = num_speakers;
  state->activations_dimension = dimension;
  result.num_speakers = num_speakers;
  result.num_intervals = data->num_intervals;
  if (IsTrial(arena)) return state;
  // Labels are written just once: the reset clears the fired flags and leaves the labels.
  for (int32_t i = 0; i < data->num_intervals; ++i) {
    result.interval_fired[i].label = data->intervals[i].label;
  }
  DeepVerifierStateReset(state);
  return state;
}

// Sizes, arrays and labels survive. A best_speaker of -1 keeps an utterance that was never scored
// apart from one won by slot 0.
void DeepVerifierStateReset(DeepVerifierState* state) {
  std::fill_n(state->activations_sum, state->activations_dimension, 0);
  std::fill_n(state->activations_work_buffer, state->activations_dimension, 0);
  state->num_frames = 0;

  DeepVerifierResult& result = state->verifier_result;
  result.best_speaker = -1;
  result.speaker_detected = false;
  result.should_adapt = false;
  result.authenticated = false;
  std::fill_n(result.speaker_scores, result.num_speakers, 0.0F);
  for (int32_t i = 0; i < result.num_intervals; ++i) result.interval_fired[i].fired = false;
}

// The dimension counts twice, for the sum and for the work buffer. With dimension 64, 4 speakers
// and 3 intervals this is 128 + 4 + 12 = 144.
int64_t DeepVerifierStateResetOperations(const DeepVerifierData* data, int32_t dimension,
                                         int32_t num_speakers) {
  // An operation for each value of the utterance and each speaker's score.
  return 2 * int64_t{dimension} + num_speakers + kOperationsPerInterval * data->num_intervals;
}

}  // namespace dorix
