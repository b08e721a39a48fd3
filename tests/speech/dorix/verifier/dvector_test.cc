#include "speech/dorix/verifier/dvector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "support/log_capture.h"

namespace dorix {
namespace {

using testing::ElementsAre;
using Frames = std::vector<std::vector<int16_t>>;

// A verifier with two slots.
class Verifier {
 public:
  Verifier(const DeepVerifierConfig& config, int32_t dimension)
      : data_(DeepVerifierDataAlloc(&config, &arena_)),
        state_(DeepVerifierStateAlloc(data_, dimension, 2, &arena_)),
        slots_{DeepVerifierSpeakerModelAlloc(data_, state_, &arena_),
               DeepVerifierSpeakerModelAlloc(data_, state_, &arena_)} {}

  DeepVerifierSpeakerModel& slot(int index) { return *slots_[index]; }

  std::vector<int> Activations(int index) {
    return {slot(index).activations, slot(index).activations + slot(index).activations_size};
  }

  float Adapt(int index, const Frames& frames) {
    Hear(frames);
    float score = -1;
    DvectorAdaptSpeakerModel(data_, state_, slots_[index], &score);
    return score;
  }

  const DeepVerifierResult& Score(const Frames& frames) {
    Hear(frames);
    DvectorScoreSpeakers(data_, slots_, state_);
    return state_->verifier_result;
  }

 private:
  void Hear(const Frames& frames) {
    DeepVerifierStateReset(state_);
    for (const auto& frame : frames) DvectorAccumulate(frame.data(), data_, state_);
  }

  MemoryArena arena_;
  DeepVerifierData* data_;
  DeepVerifierState* state_;
  DeepVerifierSpeakerModel* slots_[2];
};

TEST(Dvector, PoolsAsStoredModelsExpect) {
  const Frames frames = {{10, -5, 30000}, {31, -7, 30000}, {20, -9, 300}};
  const std::pair<DvectorType, std::vector<int>> cases[] = {
      {kDvectorMean, {20, -7, 47}},  // The last sum wraps to -5236, a third of which is 0xF92F.
      {kDvectorMax, {31, 0, 48}},
      {kDvectorLast, {20, -9, 44}},
  };
  for (const auto& [type, expected] : cases) {
    Verifier verifier({0, 0.5F, type}, 3);
    verifier.Adapt(0, frames);
    EXPECT_EQ(verifier.Activations(0), expected) << "type " << type;
  }
}

TEST(Dvector, UnknownPoolingIsLoggedAndEnrolsNobody) {
  Verifier verifier({0, 0.0F, static_cast<DvectorType>(3)}, 1);
  const test::LogCapture log;
  EXPECT_EQ(verifier.Adapt(0, {{5}}), 0.0F);
  EXPECT_EQ(log.text(), "Invalid dvector type: 3\n");
  EXPECT_FALSE(verifier.Score({{5}}).speaker_detected);
}

TEST(Dvector, ScoresByCosineAndJudgesTheBest) {
  ConfidenceIntervalConfig bands[] = {{7, 0.5F, 1.0F}, {8, 1.0F, 2.0F}};
  DeepVerifierConfig config;
  config.num_intervals = 2;
  config.intervals = bands;
  Verifier verifier(config, 2);

  // With a threshold of 0 even nobody is detected.
  const DeepVerifierResult& result = verifier.Score({{3, 4}});
  EXPECT_EQ(result.best_speaker, -1);
  EXPECT_TRUE(result.speaker_detected);

  verifier.Adapt(0, {{3, 4}});
  verifier.Adapt(1, {{4, 3}});
  verifier.Score({{30, 40}});
  EXPECT_EQ(result.best_speaker, 0);
  EXPECT_EQ(result.speaker_scores[1], 245 / 256.0F);
  EXPECT_TRUE(result.authenticated);
  EXPECT_FALSE(result.interval_fired[0].fired);
  EXPECT_TRUE(result.interval_fired[1].fired);

  verifier.Score({{-3, -4}});
  EXPECT_EQ(result.speaker_scores[0], 0.0F);
  EXPECT_EQ(result.best_speaker, 1) << "a tie goes to the later slot";
}

TEST(Dvector, LongVectorsDoNotOverflowTheScore) {
  const std::vector<int16_t> loud(200'001, -128);
  Verifier verifier({}, static_cast<int32_t>(loud.size()));
  verifier.Adapt(0, {loud});
  EXPECT_NEAR(verifier.Score({loud}).speaker_scores[0], 1.0F, 1 / 256.0F);
}

TEST(Dvector, AdaptationAveragesAndItsCountSaturates) {
  Verifier verifier({}, 2);
  EXPECT_EQ(verifier.Adapt(0, {{10, -10}}), 0.5F);
  EXPECT_FLOAT_EQ(verifier.Adapt(0, {{3, -3}}), 2 / 3.0F);
  EXPECT_THAT(verifier.Activations(0), ElementsAre(6, -6));
  EXPECT_EQ(verifier.slot(0).magnitude, 8);

  verifier.slot(0).train_count = UINT32_MAX;
  EXPECT_EQ(verifier.Adapt(0, {{127, -128}}), 1.0F);
  EXPECT_THAT(verifier.Activations(0), ElementsAre(6, -6));
  EXPECT_EQ(verifier.slot(0).train_count, UINT32_MAX);
}

}  // namespace
}  // namespace dorix
