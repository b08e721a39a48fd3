#include "speech/dorix/hotword/deep_hotword_detect.h"

#include <algorithm>

namespace dorix {
namespace {

// The best match of a phrase that ends on the newest posterior.
struct Match {
  uint16_t score = 0;
  int32_t length = 0;  // In posteriors.
};

// The moving average, which starts from a window of zeros.
uint16_t Smooth(uint16_t posterior, TargetState* target) {
  uint16_t& oldest = target->raw_posteriors[target->raw_posterior_i];
  target->raw_posteriors_sum += posterior - oldest;
  oldest = posterior;
  if (++target->raw_posterior_i == target->raw_posteriors_size) target->raw_posterior_i = 0;
  return static_cast<uint16_t>(target->raw_posteriors_sum / target->raw_posteriors_size);
}

void SlideWindow(const int16_t* outputs, const DeepHotwordData& data, DeepHotwordState* state) {
  for (int32_t k = 0; k < data.num_targets; ++k) {
    TargetState& target = state->targets[k];
    const uint16_t average = Smooth(static_cast<uint16_t>(outputs[k]), &target);
    target.smoothed_posteriors[state->smoothed_posteriors_i] =
        average >= data.targets[k].threshold ? average : 0;
  }
  if (state->frames_in_buffer < data.sliding_window_size) ++state->frames_in_buffer;
  if (++state->smoothed_posteriors_i == data.sliding_window_size) state->smoothed_posteriors_i = 0;
}

// One target's smoothed posteriors by position in the window, the oldest first.
class Track {
 public:
  Track(const DeepHotwordState& state, int32_t target)
      : ring_(state.targets[target].smoothed_posteriors),
        size_(state.frames_in_buffer),
        oldest_(state.smoothed_posteriors_i) {}

  int32_t size() const { return size_; }
  uint32_t latest() const { return (*this)[size_ - 1]; }

  // Until the ring is full `oldest_` equals `size_`, which wraps to index 0 as it should.
  uint32_t operator[](int32_t position) const {
    const int32_t index = oldest_ + position;
    return ring_[index < size_ ? index : index - size_];
  }

 private:
  const uint16_t* ring_;
  int32_t size_;
  int32_t oldest_;
};

// `scores` holds, for each position, the best path that ends there or earlier. Adds one target to
// those paths, and notes in `back_pointers` where it lies on each; ties go to the later position.
void ExtendPaths(const Track& track, uint16_t* scores, uint16_t* back_pointers) {
  uint32_t best = 0;
  int32_t best_position = 0;
  for (int32_t position = 0; position < track.size(); ++position) {
    const uint32_t product = scores[position] * track[position];
    if (product >= best) {
      best = product;
      best_position = position;
    }
    scores[position] = static_cast<uint16_t>(best >> kScoreBits);
    back_pointers[position] = static_cast<uint16_t>(best_position);
  }
}

// Also stores the frame of each of the phrase's targets in `firing_frames`.
Match MatchPhrase(const HotwordPhraseData& phrase, int64_t frame_index, const DeepHotwordData& data,
                  DeepHotwordState* state, int64_t* firing_frames) {
  const int32_t n = state->frames_in_buffer;
  std::fill_n(firing_frames, phrase.num_targets, frame_index);
  if (phrase.num_targets > n) return {};

  const int32_t last = phrase.num_targets - 1;
  const auto row = [&](int32_t t) { return state->best_indices + t * data.sliding_window_size; };
  std::fill_n(state->best_scores, n, kCertainScore);
  for (int32_t t = 0; t < last; ++t) {
    ExtendPaths(Track(*state, phrase.target_ids[t]), state->best_scores, row(t));
  }
  int32_t position = n - 1;
  for (int32_t t = last - 1; t >= 0; --t) {
    position = row(t)[position];
    firing_frames[t] -= (n - 1 - position) * data.frames_between_posteriors;
  }

  const uint32_t score =
      phrase.score_target_id >= 0
          ? Track(*state, phrase.score_target_id).latest()
          : Track(*state, phrase.target_ids[last]).latest() * state->best_scores[n - 1] >>
                kScoreBits;
  // The phrase began with the earliest posterior in the first target's average.
  const int32_t smoothing = data.targets[phrase.target_ids[0]].smoothing_window_size;
  return {static_cast<uint16_t>(score), n - std::max(0, position - (smoothing - 1))};
}

// A score that peaks inside the band under the threshold fires once it is falling.
void Decide(uint16_t score, uint16_t previous, uint16_t band_floor, uint16_t threshold,
            DeepHotwordResult* result) {
  const bool confident = score >= threshold;
  const bool falling = score < previous;
  result->low_confidence = !confident && band_floor <= previous && previous < threshold;
  result->fired = confident || (result->low_confidence && falling);
  if (result->fired) result->end_hint = falling;
  result->int_score = score;
}

void ScorePhrase(int32_t index, int64_t frame_index, const DeepHotwordData& data,
                 DeepHotwordState* state) {
  const HotwordPhraseData& phrase = data.hotwords[index];
  DeepHotwordResult& result = state->hotword_results[index];
  const Match match =
      MatchPhrase(phrase, frame_index, data, state, result.result_details->frame_firing_indices);

  const uint16_t band_floor =
      state->enrollment_mode ? phrase.enrollment_threshold : phrase.lower_threshold;
  Decide(match.score, state->prev_int_scores[index], band_floor, phrase.threshold, &result);
  state->prev_int_scores[index] = match.score;

  const int64_t frames = match.length * data.frames_between_posteriors;
  const int64_t end_frame = frame_index + data.frames_between_posteriors;
  state->start_offsets[index] = static_cast<uint32_t>(frames);
  result.start_time_ms = data.ms_per_frame * (end_frame - frames);
  result.end_time_ms = data.ms_per_frame * end_frame;
}

}  // namespace

bool DeepHotwordDetect(const int16_t* outputs, int64_t frame_index, const DeepHotwordData* data,
                       DeepHotwordState* state) {
  SlideWindow(outputs, *data, state);
  for (int32_t i = 0; i < data->num_hotwords; ++i) ScorePhrase(i, frame_index, *data, state);
  return DeepHotwordAnyFired(state);
}

bool DeepHotwordAnyFired(const DeepHotwordState* state) {
  return std::any_of(state->hotword_results, state->hotword_results + state->num_hotwords,
                     [](const DeepHotwordResult& result) { return result.fired; });
}

int64_t DeepHotwordDetectOperations(const DeepHotwordData* data) {
  int64_t cells = kCellsPerTarget * data->num_targets + kCellsPerPhrase * data->num_hotwords;
  for (int32_t i = 0; i < data->num_hotwords; ++i) {
    cells += int64_t{data->hotwords[i].num_targets} * data->sliding_window_size;
  }
  return kOperationsPerCell * cells;
}

}  // namespace dorix
