/*
 * Allocates a detector's running values from an arena and returns them to their starting point.
 * Sizes come from the detector's data and are stored beside the arrays, so that a reset needs the
 * state alone. Outside a trial, allocation ends with the same reset that later restarts the
 * detector. Results point at phrase text held by the data, which must therefore outlive the state.
 */
#include "speech/dorix/hotword/deep_hotword_state.h"

#include <algorithm>

namespace dorix {
namespace {

// The last target needs no row, as its place is the newest posterior. Phrases are scored in turn
// and share the rows: a window of 100 and a longest phrase of 4 targets take 300 entries.
int64_t NumBackPointers(const DeepHotwordData& data) {
  return int64_t{data.sliding_window_size} * (data.max_phrase_targets - 1);
}

bool AllocTarget(const TargetData& target, int32_t window, TargetState* state, MemoryArena* arena) {
  state->smoothed_posteriors_size = window;
  state->raw_posteriors_size = target.smoothing_window_size;
  return MemoryArenaAllocArray(window, &state->smoothed_posteriors, arena) &&
         MemoryArenaAllocArray(state->raw_posteriors_size, &state->raw_posteriors, arena);
}

bool AllocResult(const HotwordPhraseData& phrase, int32_t max_targets, DeepHotwordResult* result,
                 MemoryArena* arena) {
  auto* const details = MemoryArenaNew<ResultDetails>(nullptr, arena);
  if (details == nullptr) return false;
  // Sized by the longest phrase, not this one, and the cost of a reset counts it so.
  details->frame_firing_indices_size = max_targets;
  result->result_details = details;
  result->phrase = phrase.phrase;
  result->phrase_length = phrase.phrase_size;
  return MemoryArenaAllocArray(max_targets, &details->frame_firing_indices, arena);
}

// The sum must match the ring, since each step adds only the difference between the new posterior
// and the oldest. After a reset, a first posterior of 8000 in a window of 4 averages 2000.
void ResetTarget(TargetState* target) {
  std::fill_n(target->smoothed_posteriors, target->smoothed_posteriors_size, 0);
  std::fill_n(target->raw_posteriors, target->raw_posteriors_size, 0);
  target->raw_posterior_i = 0;
  target->raw_posteriors_sum = 0;
}

void ResetResult(DeepHotwordResult* result) {
  ResultDetails* const details = result->result_details;
  std::fill_n(details->frame_firing_indices, details->frame_firing_indices_size, 0);
  // The pointers set at allocation are carried over, as a reset has nothing to rebuild them from;
  // the other fields take their defaults.
  DeepHotwordResult fresh;
  fresh.result_details = details;
  fresh.phrase = result->phrase;
  fresh.phrase_length = result->phrase_length;
  *result = fresh;
}

}  // namespace

DeepHotwordState* DeepHotwordStateAlloc(const DeepHotwordData* data, MemoryArena* arena) {
  auto* const state = MemoryArenaNew<DeepHotwordState>(nullptr, arena);
  if (state == nullptr || !MemoryArenaNewArray(data->num_targets, &state->targets, arena) ||
      !MemoryArenaAllocArray(data->sliding_window_size, &state->best_scores, arena) ||
      !MemoryArenaAllocArray(NumBackPointers(*data), &state->best_indices, arena) ||
      !MemoryArenaNewArray(data->num_hotwords, &state->hotword_results, arena) ||
      !MemoryArenaAllocArray(data->num_hotwords, &state->start_offsets, arena) ||
      !MemoryArenaAllocArray(data->num_hotwords, &state->prev_int_scores, arena)) {
    return nullptr;
  }
  state->num_hotwords = data->num_hotwords;
  state->num_targets = data->num_targets;
  for (int32_t i = 0; i < data->num_targets; ++i) {
    if (!AllocTarget(data->targets[i], data->sliding_window_size, &state->targets[i], arena)) {
      return nullptr;
    }
  }
  for (int32_t i = 0; i < data->num_hotwords; ++i) {
    DeepHotwordResult* const result = &state->hotword_results[i];
    if (!AllocResult(data->hotwords[i], data->max_phrase_targets, result, arena)) return nullptr;
  }
  if (!IsTrial(arena)) DeepHotwordStateReset(state);
  return state;
}

// The search's work space is left alone, because each match writes the positions it reads.
// Previous scores of 0 keep the first new score from counting as a fall.
void DeepHotwordStateReset(DeepHotwordState* state) {
  state->frames_in_buffer = 0;
  state->smoothed_posteriors_i = 0;
  for (int32_t i = 0; i < state->num_targets; ++i) ResetTarget(&state->targets[i]);
  for (int32_t i = 0; i < state->num_hotwords; ++i) ResetResult(&state->hotword_results[i]);
  std::fill_n(state->start_offsets, state->num_hotwords, 0);
  std::fill_n(state->prev_int_scores, state->num_hotwords, 0);
  state->enrollment_mode = false;
}

// Two targets with a window of 100 and smoothing of 10, and one phrase of 3 targets, come to 280 +
// 20 + 28 = 328.
int64_t DeepHotwordStateResetOperations(const DeepHotwordData* data) {
  int64_t posteriors =
      int64_t{data->num_targets} * (kPosteriorsPerTarget + data->sliding_window_size);
  for (int32_t i = 0; i < data->num_targets; ++i) {
    posteriors += data->targets[i].smoothing_window_size;
  }
  posteriors += int64_t{data->num_hotwords} *
                (kPosteriorsPerPhrase + kPosteriorsPerFiringFrame * data->max_phrase_targets);
  return posteriors;
}

}  // namespace dorix
