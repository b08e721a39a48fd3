/*
 * Feeds made-up posteriors to the detector and checks its scores, times and flags. The Detector
 * fixture holds one phrase and hands over one posterior per Take, two frames after the last, so
 * windows given in frames cover half as many posteriors. Scores are in units of 1/32768.
 */
#include "speech/dorix/hotword/deep_hotword_detect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace dorix {
namespace {

using testing::ElementsAre;

// One phrase of all the targets in order, with a posterior every other 10 ms frame.
class Detector {
 public:
  // `num_targets` may be at most 3, the number of ids in `kIds`.
  Detector(int16_t num_targets, int16_t smoothing_frames, uint32_t sliding_frames) {
    constexpr uint16_t kIds[] = {0, 1, 2};
    std::vector<TargetConfig> targets(num_targets, {smoothing_frames, 0.0F});
    HotwordConfig phrase = {0.8F, num_targets, kIds};
    phrase.lower_threshold = 0.6F;
    const DeepHotwordConfig config = {1, static_cast<uint32_t>(num_targets), &phrase,
                                      targets.data(), sliding_frames};
    data_ = DeepHotwordDataAlloc(10, 2, &config, nullptr, &arena_);
    state_ = DeepHotwordStateAlloc(data_, &arena_);
  }

  // Needs one value per target. The result lives in the state, so read it before the next call.
  const DeepHotwordResult& Take(const std::vector<int16_t>& posterior) {
    DeepHotwordDetect(posterior.data(), frame_, data_, state_);
    frame_ += 2;
    return state_->hotword_results[0];
  }

 private:
  MemoryArena arena_;
  DeepHotwordData* data_;
  DeepHotwordState* state_;
  // Moves by 2 at each Take, to match the 2 given to DeepHotwordDataAlloc.
  int64_t frame_ = 0;
};

TEST(DeepHotwordDetect, SmoothingMayOutlastTheSlidingWindow) {
  Detector detector(1, 6, 4);
  std::vector<int> scores;
  for (const int16_t posterior : {30000, 30000, 30000, 30000, 0, 0, 0}) {
    scores.push_back(detector.Take({posterior}).int_score);
  }
  // Six frames hold three posteriors, and the sum is divided by three from the start: 30000 / 3 is
  // 10000, then 60000 / 3 is 20000.
  EXPECT_THAT(scores, ElementsAre(10000, 20000, 30000, 30000, 20000, 10000, 0));
}

TEST(DeepHotwordDetect, MatchesTargetsInOrderAcrossTheEndOfTheRing) {
  Detector detector(3, 2, 10);
  for (int i = 0; i < 3; ++i) detector.Take({0, 0, 0});
  detector.Take({0, 32767, 0});  // The best middle target, but too early.
  detector.Take({16384, 0, 0});
  detector.Take({16384, 0, 0});  // Of two equals, the later is taken.
  detector.Take({0, 16384, 0});
  const DeepHotwordResult& result = detector.Take({0, 0, 16384});

  // Three targets at one half multiply to 1/8, and 32768 / 8 is 4096.
  EXPECT_EQ(result.int_score, 4096);
  const int64_t* const frames = result.result_details->frame_firing_indices;
  EXPECT_THAT(std::vector(frames, frames + 3), ElementsAre(10, 12, 14));
  EXPECT_EQ(result.start_time_ms, 100);
  // The last target is at frame 14 and its posterior spans two frames, so the end is 16 * 10 ms.
  EXPECT_EQ(result.end_time_ms, 160);
}

// The thresholds are about 26214 and 19661. 5000 still fires because the score before it, 22000,
// lay between them, while the last 23000 does not, because it falls from 29000, above the band.
TEST(DeepHotwordDetect, FiresAboveTheThresholdOrFallingFromTheBand) {
  const struct {
    int16_t score;
    bool fired, low_confidence, end_hint;
  } steps[] = {
      {21000, false, false, false}, {23000, false, true, false}, {22000, true, true, true},
      {5000, true, true, true},     {4000, false, false, true},  {30000, true, false, false},
      {29000, true, false, true},   {23000, false, false, true},
  };
  Detector detector(1, 2, 2);
  for (const auto& [score, fired, low_confidence, end_hint] : steps) {
    const DeepHotwordResult& result = detector.Take({score});
    EXPECT_EQ(std::tie(result.fired, result.low_confidence, result.end_hint),
              std::tie(fired, low_confidence, end_hint))
        << "at " << score;
  }
}

}  // namespace
}  // namespace dorix
