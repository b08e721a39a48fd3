/*
 * Pools a network's outputs frame by frame into a speaker vector and compares it with enrolled
 * speakers. Accumulating must come first: scoring and adapting both quantise the pooled values
 * into the state's work buffer, and do neither while no frame is counted. Scoring then takes the
 * cosine against each enrolled model and judges the best score by thresholds and bands. Adapting
 * folds the same vector into a model and refreshes the magnitude that later scores divide by.
 */
#include "speech/dorix/verifier/dvector.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "base/cost_limits.h"
#include "simd/simd.h"
#include "speech/dorix/math/fixed_math.h"
#include "speech/dorix/memory/log.h"

namespace dorix {
namespace {

bool CheckDvectorType(DvectorType type) {
  if (type <= kDvectorLast) return true;
  LogError("Invalid dvector type: %d\n", static_cast<int>(type));
  return false;
}

// Stored speaker models depend on the quirks: a sum wraps at 16 bits, and a maximum starts from 0.
int16_t Pool(DvectorType type, int16_t pooled, int16_t output) {
  // At 16 bits 30000 + 10000 becomes -25536. For a maximum, outputs of -5 and -3 leave the 0. The
  // remaining type keeps the latest frame alone.
  if (type == kDvectorMean) return WrappingAdd(pooled, output);
  return type == kDvectorMax ? std::max(pooled, output) : output;
}

int64_t DotProduct(const int8_t* a, const int8_t* b, int32_t dimension) {
  int64_t sum = 0;
  // Whole groups are loaded, so both arrays must be readable up to the next multiple of
  // kActivationGroup, and what lies in the padding counts in the sum.
  for (int32_t i = 0; i < dimension; i += kActivationGroup) {
    sum +=
        simd::SumLanes(simd::MultiplyAddPairs(simd::LoadWidened(a + i), simd::LoadWidened(b + i)));
  }
  return sum;
}

uint32_t Magnitude(const int8_t* vector, int32_t dimension) {
  return Isqrt64(DotProduct(vector, vector, dimension));
}

// The cosine of the angle between the two, in Q8. Rounded magnitudes can take it past 1.
uint16_t CosineScore(const int8_t* dvector, uint32_t magnitude,
                     const DeepVerifierSpeakerModel& model) {
  const int64_t dot = DotProduct(dvector, model.activations, model.activations_size);
  // Multiplying before dividing keeps the fraction. A zero magnitude scores 0, as does a negative
  // cosine. The vector (1, 1) against itself has a dot product of 2 but rounded magnitudes of 1,
  // which gives twice the perfect score before the clamp.
  const int64_t score =
      DivideOrZero(dot * kPerfectSpeakerScore, int64_t{magnitude} * model.magnitude);
  return static_cast<uint16_t>(std::clamp<int64_t>(score, 0, kPerfectSpeakerScore));
}

void Judge(uint16_t best, const DeepVerifierData& data, DeepVerifierResult* result) {
  result->speaker_detected = best >= data.threshold;
  result->should_adapt = best >= data.adaptation_threshold;
  result->authenticated = best >= data.authentication_threshold;
  for (int32_t i = 0; i < data.num_intervals; ++i) {
    // Bands are half open, so of two that meet at 200 just the upper one fires for a score of 200.
    // Each is tested on its own, and overlapping bands can fire together.
    const ConfidenceIntervalData& band = data.intervals[i];
    result->interval_fired[i].fired =
        band.left_boundary_inclusive <= best && best < band.right_boundary_exclusive;
  }
}

void AverageInto(const int8_t* dvector, int32_t dimension, DeepVerifierSpeakerModel* model) {
  const int64_t count = model->train_count;
  for (int32_t i = 0; i < dimension; ++i) {
    // With 3 earlier trainings at 10 and a new value of 20, this is (20 + 30) / 4, truncated to
    // 12. With none, the new vector replaces the old contents. A mean of 8-bit values fits 8 bits
    // again.
    model->activations[i] =
        static_cast<int8_t>((dvector[i] + model->activations[i] * count) / (count + 1));
  }
  // Saturating matters because a count that wrapped to 0 would make the speaker look unenrolled.
  model->train_count = SaturateTo<uint32_t>(count + 1);
  // CosineScore divides by this stored value, so it has to follow each change to the activations.
  model->magnitude = static_cast<uint16_t>(Magnitude(model->activations, dimension));
}

}  // namespace

void DvectorAccumulate(const int16_t* outputs, const DeepVerifierData* data,
                       DeepVerifierState* state) {
  // An invalid type leaves the frame count alone as well, so scoring has nothing to work on.
  if (!CheckDvectorType(data->dvector_type)) return;
  for (int32_t i = 0; i < state->activations_dimension; ++i) {
    state->activations_sum[i] = Pool(data->dvector_type, state->activations_sum[i], outputs[i]);
  }
  state->num_frames = WrappingAdd(state->num_frames, 1);
}

const int8_t* DvectorQuantize(DvectorType type, DeepVerifierState* state) {
  if (!CheckDvectorType(type)) return state->activations_work_buffer;
  // A sum of 300 over 4 frames gives 75; the other types already hold a single value. The pooled
  // values stay as they are, so scoring and adapting can each quantise them.
  const int32_t divisor = type == kDvectorMean ? state->num_frames : 1;
  for (int32_t i = 0; i < state->activations_dimension; ++i) {
    state->activations_work_buffer[i] =
        static_cast<int8_t>(DivideOrZero<int32_t>(state->activations_sum[i], divisor));
  }
  return state->activations_work_buffer;
}

void DvectorScoreSpeakers(const DeepVerifierData* data,
                          const DeepVerifierSpeakerModel* const* speaker_models,
                          DeepVerifierState* state) {
  // The previous result is left in place here.
  if (state->num_frames == 0 || state->speakers_size == 0) return;
  const int8_t* const dvector = DvectorQuantize(data->dvector_type, state);
  const uint32_t magnitude = Magnitude(dvector, state->activations_dimension);

  DeepVerifierResult& result = state->verifier_result;
  uint16_t best = 0;
  for (int32_t slot = 0; slot < state->speakers_size; ++slot) {
    const DeepVerifierSpeakerModel& model = *speaker_models[slot];
    const bool enrolled = model.train_count != 0;
    const uint16_t score = enrolled ? CosineScore(dvector, magnitude, model) : 0;
    result.speaker_scores[slot] = static_cast<float>(score) / kPerfectSpeakerScore;
    // Starting from 0 with >= lets an enrolled speaker win even with a score of 0, and gives ties
    // to the later slot: scores of 90, 120 and 120 choose slot 2.
    if (enrolled && score >= best) {
      best = score;
      result.best_speaker = slot;
    }
  }
  Judge(best, *data, &result);
}

int64_t DvectorVerdictOperations(const DeepVerifierData* data, int32_t dimension, int64_t frames,
                                 int32_t num_speakers) {
  // An operation for each value that a frame pools, and for each of the d-vector's in its
  // quantisation, its magnitude and each product with a speaker.
  const int64_t dvector = RepeatedOperations(frames + 2, dimension);
  const int64_t speakers = RepeatedOperations(num_speakers, dimension + kOperationsPerSpeaker);
  return DeepVerifierStateResetOperations(data, dimension, num_speakers) + dvector + speakers +
         kOperationsPerJudgedInterval * data->num_intervals;
}

// The score depends on the training count alone and is written even when no frame was pooled: it
// is 0 for an untrained model, 0.5 after one training and 0.75 after three. Widening the count to
// 64 bits keeps the + 1 from wrapping.
void DvectorAdaptSpeakerModel(const DeepVerifierData* data, DeepVerifierState* state,
                              DeepVerifierSpeakerModel* model, float* score) {
  if (state->num_frames != 0) {
    AverageInto(DvectorQuantize(data->dvector_type, state), state->activations_dimension, model);
  }
  *score = 1.0F - 1.0F / static_cast<float>(int64_t{model->train_count} + 1);
}

}  // namespace dorix
