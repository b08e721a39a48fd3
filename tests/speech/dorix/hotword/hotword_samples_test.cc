// The sample model and recordings, through the flat interface.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "speech/dorix/hotword/hotword_handles.h"
#include "support/allocation_probe.h"
#include "support/hotword_listening.h"
#include "support/log_capture.h"

namespace dorix {
namespace {

using test::Bytes;
using test::Recognizer;
using testing::ElementsAre;

// Samples consumed, score, start, end, speaker score in 1/256, authenticated.
using Detection = std::tuple<size_t, int32_t, int64_t, int64_t, float, bool>;

// Loads the model and both recordings anew for each test, and keeps the detections expected of the
// conversation, which two tests share.
class HotwordSamples : public testing::Test {
 protected:
  // Collects the detections in `audio`, with a reset after each. `consumed` runs on through the
  // whole recording, while the phrase times start again from zero at each reset. With `adapt`,
  // slot 0 learns from each detection.
  static std::vector<Detection> Hear(const Recognizer& recognizer, const test::Samples& audio,
                                     bool adapt = false) {
    std::vector<Detection> detections;
    test::Listen(recognizer, audio, 320, [&](const HotwordProcessResult& result, size_t consumed) {
      const DeepHotwordResult& phrase = result.hotword_results[0];
      const DeepVerifierResult& verdict = *result.verifier_result;
      detections.emplace_back(consumed, phrase.int_score, phrase.start_time_ms, phrase.end_time_ms,
                              verdict.speaker_scores[0] * 256, verdict.authenticated);
      float score = 0;
      // Comes before the reset, while the recognizer still holds the detection to learn from.
      if (adapt) HotwordAdaptSpeakerModel(recognizer.get(), 0, &score);
      HotwordReset(recognizer.get());
    });
    // Leaves the recognizer ready for another recording, whose times then count from its own
    // start.
    HotwordReset(recognizer.get());
    return detections;
  }

  Bytes SpeakerOf(const Recognizer& recognizer) const {
    Bytes bytes(HotwordSpeakerModelSize(model_.get()));
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
    EXPECT_EQ(HotwordGetSpeakerModel(recognizer.get(), 0, bytes.data(), bytes.size()),
              kHotwordSpeakerOk);
    return bytes;
  }

  Recognizer Enrolled() const {
    Recognizer recognizer = test::NewRecognizer(model_, 1);
    Hear(recognizer, enrolment_, true);
    return recognizer;
  }

  // Declared before `model_`, which is loaded from these bytes, so that they are destroyed after
  // it.
  const Bytes file_ = test::ExampleFile("hotword.model");
  const test::HotwordModel model_ = test::LoadHotwordModel(file_);
  const test::Samples enrolment_ = test::ExampleRecording("enrol.wav");
  const test::Samples conversation_ = test::ExampleRecording("conversation.wav");
  // The second detection comes 155520 - 97600 = 57920 samples after the first one's reset, which
  // is 3620 ms, and its phrase ends at 3600 ms on that clock.
  const std::vector<Detection> owner_then_stranger_ = {{97600, 17070, 5560, 6080, 245, true},
                                                       {155520, 20775, 3100, 3600, 7, false}};
};

TEST_F(HotwordSamples, EnrolsTheOwnerAndTellsThemFromAStranger) {
  const Recognizer recognizer = test::NewRecognizer(model_, 1);
  // The slot is still empty at the first detection, so it scores 0 and is not authenticated.
  // Adapting to it lets the next two score 244 and 241 of 256.
  EXPECT_THAT(Hear(recognizer, enrolment_, true),
              ElementsAre(Detection{20800, 15604, 740, 1280, 0, false},
                          Detection{52160, 23667, 1340, 1940, 244, true},
                          Detection{80960, 17277, 1280, 1780, 241, true}));
  EXPECT_EQ(Hear(recognizer, conversation_), owner_then_stranger_);
}

TEST_F(HotwordSamples, RecognizersOnSeveralThreadsShareAModelAndAStoredSpeaker) {
  const Bytes speaker = SpeakerOf(Enrolled());
  std::future<std::vector<Detection>> threads[4];
  for (auto& thread : threads) {
    // `launch::async` gives each recognizer a thread of its own. The futures wait when destroyed,
    // and `speaker` is declared before them, so it outlives the threads that read it.
    thread = std::async(std::launch::async, [&] {
      const Recognizer recognizer = test::NewRecognizer(model_, 1);
      HotwordSetSpeakerModel(recognizer.get(), 0, speaker.data(), speaker.size());
      return Hear(recognizer, conversation_);
    });
  }
  for (auto& thread : threads) EXPECT_EQ(thread.get(), owner_then_stranger_);
}

TEST_F(HotwordSamples, ARefusedSpeakerLeavesTheSlotAsItWas) {
  const Recognizer recognizer = Enrolled();
  const Bytes owner = SpeakerOf(recognizer);
  // Differs from `owner`, so a refused write that got part of the way into the slot would show.
  const Bytes nobody = SpeakerOf(test::NewRecognizer(model_, 1));

  // The version, the verifier's id, a field id, and the pooling.
  std::vector<Bytes> refused;
  for (const size_t offset : {size_t{1}, size_t{4}, size_t{12}, nobody.size() - 1}) {
    // emplace_back returns the new copy, so the flipped bit leaves `nobody` as it was.
    refused.emplace_back(nobody)[offset] ^= 0x40;
  }
  --refused.emplace_back(nobody)[21];  // One activation fewer: sound, but not this verifier's.
  // Every shorter prefix, the empty one included.
  for (size_t size = 0; size < nobody.size(); ++size) {
    refused.emplace_back(nobody.begin(), nobody.begin() + size);
  }

  const test::LogCapture quiet;
  for (const Bytes& bytes : refused) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    EXPECT_FALSE(HotwordIsSpeakerModelCompatible(model_.get(), bytes.data(), bytes.size()));
    EXPECT_EQ(HotwordSetSpeakerModel(recognizer.get(), 0, bytes.data(), bytes.size()),
              kHotwordSpeakerBadModel);
    ASSERT_EQ(SpeakerOf(recognizer), owner);
  }
}

TEST_F(HotwordSamples, TimesStayRightBeyond32BitsOfFrames) {
  // The frames are skipped in the middle of the first phrase, once the stacker's history is real.
  constexpr int64_t kSkipped = (int64_t{1} << 32) - 110;
  // 16,000 samples are 100 frames of 10 ms.
  const auto middle = enrolment_.begin() + 16000;
  const Recognizer recognizer = test::NewRecognizer(model_, 1);
  // Listen and not Hear, whose closing reset would come in the middle of the phrase.
  test::Listen(recognizer, {enrolment_.begin(), middle}, 320, [](auto&&...) {});
  recognizer->state->frontend_state.stacker_extend_count += kSkipped;
  // The phrase runs from frame 74 to 128 of the recording, so after the skip it starts 36 frames
  // short of 2^32 and ends 18 past it. The 4800 samples count from `middle`: 16000 + 4800 is the
  // 20800 of the enrolment test.
  EXPECT_EQ(Hear(recognizer, {middle, enrolment_.end()}).at(0),
            Detection(4800, 15604, kSkipped * 10 + 740, kSkipped * 10 + 1280, 0, false));
}

TEST_F(HotwordSamples, ListeningAndSpeakerFunctionsDoNotAllocate) {
  const Recognizer recognizer = test::NewRecognizer(model_, 1);
  // Sized before the measuring starts, so the calls below can reuse it.
  Bytes speaker = SpeakerOf(recognizer);
  int detections = 0;
  const auto listen = [&] {
    test::Listen(recognizer, enrolment_, 160, [&](auto&&...) {
      float score = 0;
      HotwordAdaptSpeakerModel(recognizer.get(), 0, &score);
      HotwordGetSpeakerModel(recognizer.get(), 0, speaker.data(), speaker.size());
      HotwordSetSpeakerModel(recognizer.get(), 0, speaker.data(), speaker.size());
      HotwordReset(recognizer.get());
      ++detections;
    });
  };
  EXPECT_EQ(test::MeasureHeapUse(listen).allocations, 0);
  // Shows that the speaker functions did run inside the measured part.
  EXPECT_EQ(detections, 3);
}

TEST_F(HotwordSamples, AFailedAllocationIsACleanFailure) {
  test::ExpectCleanAllocationFailures([&] {
    // Model and recognizer are both built and released within each call, while the file is read
    // beforehand and stays outside the failures.
    const test::HotwordModel model = test::LoadHotwordModel(file_);
    return model != nullptr && test::NewRecognizer(model, 2) != nullptr;
  });
}

}  // namespace
}  // namespace dorix
