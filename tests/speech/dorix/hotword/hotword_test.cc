#include "speech/dorix/hotword/hotword.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/cost_limits.h"
#include "speech/dorix/hotword/hotword_cost.h"
#include "speech/dorix/hotword/hotword_handles.h"
#include "speech/dorix/hotword/hotword_vectors.h"
#include "speech/dorix/hotword/loudness_model.h"
#include "speech/dorix/memory/model_id.h"
#include "support/allocation_probe.h"
#include "support/hotword_listening.h"
#include "support/log_capture.h"

namespace dorix {
namespace {

using test::Bytes;
using test::Detector;
using test::LoudnessModel;
using test::Phrase;
using test::RecordBuilder;
using testing::ElementsAre;

constexpr size_t kFrame = 160;

// Ten loud frames, and then twenty silent ones.
test::Samples Bang() {
  test::Samples audio = test::Noise(10 * kFrame, 20000);
  audio.resize(30 * kFrame);
  return audio;
}

RecordBuilder Verifier() { return RecordBuilder().F32(2, 0.5F); }

// `count` phrases of one target, each of which Java copies out after every step.
LoudnessModel Phrases(uint32_t count) {
  LoudnessModel parts;
  const RecordBuilder target = RecordBuilder().I16(1, 1).F32(2, 0);
  RecordBuilder detector;
  detector.U32(1, count).U32(2, 1).Records(3, std::vector<RecordBuilder>(count, Phrase()));
  parts.config.Record(3, detector.Record(4, target).U32(5, 1));
  return parts;
}

TEST(Vectors, hotword) {
  test::ReplayVectors("hotword", test::HotwordCaseKeys(), test::RunHotwordCase);
}

TEST(Hotword, AMainNetworkWithAHopFiresBetweenOutputsOnlyWhileAPhraseDoes) {
  const Bytes file = LoudnessModel(2).Root().Encode();
  const test::HotwordModel model = test::LoadHotwordModel(file);
  const test::Recognizer recognizer = test::NewRecognizer(model, 0);
  HotwordSetEnrollmentMode(recognizer.get(), 1);

  std::vector<size_t> frames;
  test::Listen(recognizer, Bang(), kFrame, [&](const HotwordProcessResult& result, size_t end) {
    EXPECT_TRUE(result.hotword_results[0].fired);
    frames.push_back(end / kFrame);
  });
  EXPECT_THAT(frames, ElementsAre(2, 3, 4, 5, 6, 7, 8, 9, 10, 11));
}

TEST(Hotword, AFirstStageWithAHopGoesIdleAgain) {
  LoudnessModel parts;
  parts.AddFirstStage(2);
  parts.config.U32(7, 3);
  const Bytes file = parts.Root().Encode();
  using Events = std::vector<HotwordEvent>;
  Events events;
  const test::HotwordModel model = test::LoadHotwordModel(
      file, &events,
      [](HotwordEvent event, void* to) { static_cast<Events*>(to)->push_back(event); });

  test::Listen(test::NewRecognizer(model, 0), Bang(), kFrame, [](auto&&...) {});
  EXPECT_THAT(events, ElementsAre(kHotwordEventFirstStageFired, kHotwordEventCatchUpDone,
                                  kHotwordEventMainModelReset));
}

TEST(Hotword, OnlyAModelWithAVerifierHasSlots) {
  LoudnessModel parts;
  const Bytes plain_file = parts.Root().Encode();
  const test::HotwordModel plain = test::LoadHotwordModel(plain_file);
  const test::Recognizer recognizer = test::NewRecognizer(plain, 3);
  Bytes bytes(64);
  float score = 0;
  const auto statuses = {HotwordClearSpeakerModel(recognizer.get(), 0),
                         HotwordSetSpeakerModel(recognizer.get(), 0, bytes.data(), bytes.size()),
                         HotwordGetSpeakerModel(recognizer.get(), 0, bytes.data(), bytes.size()),
                         HotwordAdaptSpeakerModel(recognizer.get(), 0, &score)};
  EXPECT_THAT(statuses, testing::Each(kHotwordSpeakerBadIndex));

  parts.AddVerifier(Verifier());
  const Bytes verifying_file = parts.Root().Encode();
  const test::HotwordModel verifying = test::LoadHotwordModel(verifying_file);
  EXPECT_NE(test::NewRecognizer(verifying, 3), nullptr);
  EXPECT_EQ(test::NewRecognizer(verifying, -1), nullptr);
  EXPECT_EQ(test::NewRecognizer(verifying, INT32_MAX), nullptr);
}

TEST(Hotword, RefusesAtTheDoorWhatItCouldNotRun) {
  const std::pair<const char*, std::function<void(LoudnessModel&)>> cases[] = {
      {"a negative target count",
       [](auto& m) { m.config.Record(3, Detector(Phrase().I16(2, -1))); }},
      {"a window beyond the back-pointers",
       [](auto& m) { m.config.Record(3, Detector(Phrase(), 65537)); }},
      {"huge back-pointers", [](auto& m) { m.config.Record(3, Detector(Phrase(3000), 65536)); }},
      {"a huge history", [](auto& m) { m.config.U32(6, UINT32_MAX); }},
      {"back-pointers and a verifier's input that each fit alone",
       [](auto& m) {
         m.config.Record(3, Detector(Phrase(600), 65536));
         m.AddVerifier(Verifier());
         m.root.Record(4, test::NnModelRecord({test::NnLayerRecord(100'000'000, {}, {}),
                                               test::NnSumLayerRecord(8, 1)}));
       }},
      {"a slow step",
       [](auto& m) {
         m.config.Record(3, Detector(Phrase(), 65536)).Record(10, test::Window(5000));
       }},
      {"a slow first stage",
       [](auto& m) {
         m.config.Record(5, Detector(Phrase(), 65536)).Record(12, test::Window(5000));
       }},
      {"a slow catch-up",
       [](auto& m) { m.config.Record(3, Detector(Phrase(), 65536)).U32(6, 20000); }},
      {"a frame of 268435 ms", [](auto& m) { m.frontend.U32(2, 268435); }},
      {"a rewind without a window", [](auto& m) { m.AddVerifier(Verifier().I32(4, 5)); }},
      {"millions of runs of a tiny verifier",
       [](auto& m) {
         m.AddVerifier(Verifier().I32(4, 5'000'000));
         m.config.Record(11, test::Window(1));
       }},
  };
  LoudnessModel sound;
  sound.AddFirstStage();
  sound.config.Record(3, Detector(Phrase(), 4096)).Record(10, test::Window(2)).U32(6, 100);
  ASSERT_NE(test::LoadHotwordModel(sound.Root().Encode()), nullptr);

  const test::LogCapture quiet;
  for (const auto& [name, spoil] : cases) {
    LoudnessModel parts;
    parts.AddFirstStage();
    spoil(parts);
    EXPECT_EQ(test::LoadHotwordModel(parts.Root().Encode()), nullptr) << name;
  }
}

TEST(Hotword, RefusesAWindowThatNeverRuns) {
  struct Case {
    uint8_t field;  // 4 rewinds by stacker steps, and 7 by frames, which the stride divides.
    int32_t rewind;
    uint32_t stride;
    bool loads;
    uint32_t count = 1;  // Which a rewind replaces.
  };
  // An unstacked rewind of -1 is none, and leaves the window's own count.
  const Case cases[] = {
      {7, -5, 1, false},
      {7, -2, 1, false},
      {7, -2, 2, false},
      {7, -2, 3, true},
      {7, 0, 1, true},
      {7, 5, UINT32_MAX, false},
      {4, 0, 1, true},
      {7, 3, 1, true, 0},
      {7, -1, 1, true},
      {7, -1, 1, false, 0},
      {7, -1, 1, false, UINT32_MAX},
  };
  for (const Case& c : cases) {
    LoudnessModel parts;
    parts.AddVerifier(Verifier().I32(c.field, c.rewind));
    parts.config.Record(11, test::Window(c.count, c.stride));
    const Bytes file = parts.Root().Encode();
    const test::LogCapture log;
    EXPECT_EQ(test::LoadHotwordModel(file) != nullptr, c.loads) << c.rewind << " / " << c.stride;
    EXPECT_EQ(log.text().find("CHECK_INT_GE((*window)->count, 1)") == std::string::npos, c.loads);
  }
  // The main detector's window, and the first stage's.
  for (const uint8_t field : {10, 12}) {
    for (const uint32_t count : {0U, 1U, UINT32_MAX}) {
      LoudnessModel parts;
      parts.AddFirstStage();
      parts.config.Record(field, test::Window(count));
      const test::LogCapture log;
      EXPECT_EQ(test::LoadHotwordModel(parts.Root().Encode()) != nullptr, count == 1)
          << int{field} << " / " << count;
    }
  }
}

TEST(Hotword, CountsTheSamplesOfAStepPast32Bits) {
  const Bytes file = test::LongStepLoudnessModel(2000, 100'001).Encode();
  const test::HotwordModel model = test::LoadHotwordModel(file);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(HotwordIdealBufferSamples(model.get()), 3'200'032'000U);
}

TEST(Hotword, AnIdWhoseLengthComesAgainAsZeroIsNone) {
  const RecordBuilder no_length = RecordBuilder().U16(kModelIdLengthFieldId, 0);
  const Bytes file = LoudnessModel().Root().ModelId(std::string(40, 'x')).Then(no_length).Encode();
  const test::HotwordModel model = test::LoadHotwordModel(file);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(HotwordModelId(model.get()), nullptr);
}

// A file that loads, and one that differs from it only in going past a limit.
struct FirstLoads {
  const char* name;
  Bytes accepted;
  Bytes refused;
};

void ExpectOnlyTheFirstLoads(const std::vector<FirstLoads>& cases) {
  const test::LogCapture quiet;
  for (const auto& [name, accepted, refused] : cases) {
    EXPECT_NE(test::LoadHotwordModel(accepted), nullptr) << name;
    EXPECT_EQ(test::LoadHotwordModel(refused), nullptr) << name;
  }
}

// Each pair differs in one thing across the limit on a second's work. Loud and silent frames by
// turns would make the main detector catch up over its history on every other step, unless it
// holds on after the first stage.
TEST(Hotword, CountsEveryNetworkThatCanRunInASecond) {
  const auto catching_up = [](uint32_t width, uint32_t hold) {
    LoudnessModel parts;
    parts.AddFirstStage();
    parts.config.U32(6, 1000).U32(7, hold);
    parts.root.Record(2, test::WideNetwork(width));
    return parts.Root().Encode();
  };
  const auto verifying = [](uint32_t width) {
    LoudnessModel parts;
    parts.AddVerifier(Verifier());
    parts.root.Record(4, test::WideNetwork(width));
    return parts.Root().Encode();
  };
  const auto framing = [](uint32_t frame_size_ms) {
    LoudnessModel parts;
    parts.frontend.U32(2, frame_size_ms);
    return parts.Root().Encode();
  };
  ExpectOnlyTheFirstLoads({
      {"a catch-up on every other step", catching_up(800, 0), catching_up(1000, 0)},
      {"a catch-up after a hold-over", catching_up(1000, 60), catching_up(1000, 0)},
      {"a verifier on every step, and again as it enrols", verifying(200'000), verifying(300'000)},
      {"frames of an FFT of 2^16 points, and of 2^17", framing(4096), framing(4097)},
  });
}

// A gather copies each row of a patch on its own. Patches of the same area that tile a window in
// rows of two channels, or of one, differ only in how many runs the gather copies. A 1.6 kB file
// whose 15 windows of 1,020 frames of 255 channels were gathered value by value ran at 2.4 s for a
// second of audio while counted at 0.99 of the limit: it is refused, and one such window loads.
TEST(Hotword, CountsEachRunThatAGatherCopies) {
  const Bytes wide = test::ConvolutionLoudnessModel(1, 8, 4, 2, 4).Root().Encode();
  const Bytes narrow = test::ConvolutionLoudnessModel(1, 8, 8, 1, 4).Root().Encode();
  const test::HotwordModel wide_model = test::LoadHotwordModel(wide);
  const test::HotwordModel narrow_model = test::LoadHotwordModel(narrow);
  ASSERT_NE(wide_model, nullptr);
  ASSERT_NE(narrow_model, nullptr);
  EXPECT_LT(HotwordOperationsPerSecond(wide_model->data, 1),
            HotwordOperationsPerSecond(narrow_model->data, 1));

  const auto value_by_value = [](uint32_t windows) {
    return test::ConvolutionLoudnessModel(windows, 1020, 255, 1, 255).Root().Encode();
  };
  ExpectOnlyTheFirstLoads(
      {{"15 windows gathered value by value", value_by_value(1), value_by_value(15)}});
}

// At 8,589,936 Hz a step of 500 ms wraps to one sample, and frames of two samples ran at 1.1 s for
// a second of audio while counted at 0.84 of the limit: a frame costs more than its samples, bins
// and channels. It is refused, and the same frames at a quarter of that rate load.
TEST(Hotword, RefusesMoreFramesOfASampleThanASecondCanTake) {
  const test::LogCapture quiet;
  const auto load = [](uint32_t frame_step_ms, uint32_t sample_rate) {
    const Bytes file =
        test::RareStepLoudnessModel(frame_step_ms, 3 * frame_step_ms).Root().Encode();
    const test::HotwordModel model(
        HotwordDataCreate(file.data(), file.size(), sample_rate, nullptr, nullptr));
    return model != nullptr ? model->data->frontend_data.frame_step : 0;
  };
  EXPECT_EQ(load(2000, 2'147'484), 1);
  EXPECT_EQ(load(500, 8'589'936), 0);
}

// At 25,130,162 Hz a step of 1,880 ms wraps to 64 samples, and a ramp step of 2,805,298 ms to
// one. Gain control that ramps and looks ahead one sample pays a division and copies of its own on
// every sample, and the file ran at 0.45 to 0.81 s for a second of audio while counted at 0.997 of
// the limit. It is refused. So are the same frames at 9,544,514 Hz, with steps of 450 ms and a ramp
// of 1,073,684 ms, while they load with ramp steps and a look-ahead of 10 ms. A longer look-ahead
// would count the clearing of its ring at each reset.
TEST(Hotword, CountsEachStepOfTheGainRampAndEachPieceOfTheLookAhead) {
  const auto load = [](uint32_t sample_rate, const LoudnessModel& parts) {
    const Bytes file = parts.Root().Encode();
    const test::HotwordModel model(
        HotwordDataCreate(file.data(), file.size(), sample_rate, nullptr, nullptr));
    return model != nullptr ? model->data->frontend_data.frame_step : 0;
  };
  const test::LogCapture quiet;
  EXPECT_EQ(load(25'130'162, test::GainControlLoudnessModel(1880, 2'805'298, 6e-5F)), 0);
  EXPECT_EQ(load(9'544'514, test::GainControlLoudnessModel(450, 10, 10)), 64);
  EXPECT_EQ(load(9'544'514, test::GainControlLoudnessModel(450, 1'073'684, 1.6e-4F)), 0);
}

// At 2,148,562 Hz a step of 1,999 ms wraps to 8 samples, and the ideal buffer makes some 268,000
// calls a second. A model whose phrase fires and verifies on every step, enrolled after each
// detection and reset, took up to 0.44 s for a second of audio through Java against 0.18 s in C++,
// while counted at 0.93 of the limit without its calls: it is refused. The same file at rates whose
// steps are longer loads, and each call counts at least its own, its reset's and its adaptation's
// crossing.
TEST(Hotword, CountsEachCallThatTheIdealBufferMakes) {
  LoudnessModel parts;
  parts.frontend.U32(1, 1999).U32(2, 1999);
  parts.config.Record(3, Detector(Phrase().F32(1, 0)));
  parts.AddVerifier(Verifier());
  const Bytes file = parts.Root().Encode();
  const auto load = [&](uint32_t sample_rate) {
    return test::HotwordModel(
        HotwordDataCreate(file.data(), file.size(), sample_rate, nullptr, nullptr));
  };
  const test::LogCapture quiet;
  EXPECT_EQ(load(2'148'562), nullptr);
  const test::HotwordModel more = load(2'148'582);
  const test::HotwordModel fewer = load(2'148'598);
  ASSERT_NE(more, nullptr);
  ASSERT_NE(fewer, nullptr);
  ASSERT_EQ(HotwordIdealBufferSamples(more.get()), 48U);
  ASSERT_EQ(HotwordIdealBufferSamples(fewer.get()), 80U);
  const int64_t more_calls = 2'148'582 / 48 - 2'148'598 / 80;
  EXPECT_GT(HotwordOperationsPerSecond(more->data, 1) - HotwordOperationsPerSecond(fewer->data, 1),
            3 * kOperationsPerCall * more_calls);
}

// Each pair differs only in how far one loop of a reset, a verdict or a report runs, which a
// detection on every step repeats, and the caller's reset after it.
TEST(Hotword, CountsEveryResetVerdictAndReportByHowFarItRuns) {
  const auto smoothing = [](int16_t frames) {
    LoudnessModel parts;
    parts.config.Record(3, Detector(Phrase(), 4, 1, frames));
    return parts;
  };
  const auto first_stage_smoothing = [](int16_t frames) {
    LoudnessModel parts;
    parts.AddFirstStage();
    parts.config.Record(5, Detector(Phrase(), 4, 1, frames));
    return parts;
  };
  const auto targets = [](uint32_t count) {
    LoudnessModel parts;
    parts.config.Record(3, Detector(Phrase(), 4, count));
    parts.root.Record(2, test::ManyOutputNetwork(64));
    return parts;
  };
  const auto window = [](uint32_t frames) {
    LoudnessModel parts;
    parts.config.Record(3, Detector(Phrase(), frames));
    return parts;
  };
  const auto phrase_targets = [](int16_t count) {
    LoudnessModel parts;
    parts.config.Record(3, Detector(Phrase(count)));
    return parts;
  };
  const auto intervals = [](uint32_t count) {
    LoudnessModel parts;
    parts.AddVerifier(test::VerifierWithEmptyIntervals(count));
    return parts;
  };
  const struct {
    const char* name;
    LoudnessModel fewer;
    LoudnessModel more;
    int32_t fewer_slots = 1;
    int32_t more_slots = 1;
  } cases[] = {
      {"a target's smoothing", smoothing(100), smoothing(200)},
      {"a first stage's smoothing", first_stage_smoothing(100), first_stage_smoothing(200)},
      {"targets", targets(32), targets(64)},
      {"the sliding window", window(1000), window(2000)},
      {"the targets of a phrase", phrase_targets(1), phrase_targets(8)},
      {"phrases", Phrases(1), Phrases(2)},
      {"the verifier's intervals", intervals(1000), intervals(2000)},
      {"speaker slots", test::WideVerifierLoudnessModel(64), test::WideVerifierLoudnessModel(64),
       10, 20},
  };
  for (const auto& c : cases) {
    const Bytes fewer_file = c.fewer.Root().Encode();
    const Bytes more_file = c.more.Root().Encode();
    const test::HotwordModel fewer = test::LoadHotwordModel(fewer_file);
    const test::HotwordModel more = test::LoadHotwordModel(more_file);
    ASSERT_NE(fewer, nullptr) << c.name;
    ASSERT_NE(more, nullptr) << c.name;
    EXPECT_LT(HotwordOperationsPerSecond(fewer->data, c.fewer_slots),
              HotwordOperationsPerSecond(more->data, c.more_slots))
        << c.name;
  }
}

// Files that each ran slower than real time while counted at a small share of the limit: a
// detection on every step, and the caller's reset after it, would clear a quarter of a gigabyte;
// a first stage that wakes the main detector on every other step has it cleared as it falls
// asleep on the others; and every verification walks the intervals. Each is refused, and the same
// file with a fraction of its size loads.
TEST(Hotword, RefusesFilesWhoseResetsOrVerdictsTakeLongerThanASecond) {
  const auto clearing = [](uint32_t num_targets, bool first_stage) {
    LoudnessModel parts;
    // A phrase of threshold 0 fires on every step; of the highest, on none.
    const RecordBuilder phrase = Phrase().F32(1, first_stage ? 65535.0F / 32768 : 0.0F);
    if (first_stage) parts.AddFirstStage();
    parts.config.Record(3, Detector(phrase, 65536, num_targets, INT16_MAX));
    parts.root.Record(2, test::ManyOutputNetwork(num_targets));
    return parts.Root().Encode();
  };
  const auto judging = [](uint32_t num_intervals) {
    LoudnessModel parts;
    parts.AddVerifier(test::VerifierWithEmptyIntervals(num_intervals));
    return parts.Root().Encode();
  };
  ExpectOnlyTheFirstLoads({
      {"1,364 targets cleared after a detection on every step", clearing(30, false),
       clearing(1364, false)},
      {"1,364 targets cleared as the main detector falls asleep", clearing(30, true),
       clearing(1364, true)},
      {"13 million intervals", judging(130'000), judging(13'000'000)},
  });
}

// The most phrases that loaded while nothing counted their copying out to Java took three times as
// long through Java as without it. They are refused now, and half as many load.
TEST(Hotword, RefusesMorePhrasesThanJavaCanBeToldOfInASecond) {
  ExpectOnlyTheFirstLoads(
      {{"10,471 phrases", Phrases(5235).Root().Encode(), Phrases(10471).Root().Encode()}});
}

// Each slot is scored at every verification, so a recognizer of 1,000 speakers of a verifier of
// 65,536 outputs would take longer than the audio. It is refused, and the model still serves.
TEST(Hotword, RefusesARecognizerOfMoreSpeakersThanASecondCanScore) {
  const Bytes file = test::WideVerifierLoudnessModel(65536).Root().Encode();
  const test::HotwordModel model = test::LoadHotwordModel(file);
  ASSERT_NE(model, nullptr);
  EXPECT_FALSE(HotwordAcceptsSpeakers(model.get(), 1000));
  EXPECT_EQ(test::NewRecognizer(model, 1000), nullptr);

  ASSERT_TRUE(HotwordAcceptsSpeakers(model.get(), 10));
  const test::Recognizer recognizer = test::NewRecognizer(model, 10);
  ASSERT_NE(recognizer, nullptr);
  int detections = 0;
  test::Listen(recognizer, Bang(), kFrame, [&](const HotwordProcessResult& result, size_t) {
    ASSERT_NE(result.verifier_result, nullptr);
    EXPECT_EQ(result.verifier_result->num_speakers, 10);
    ++detections;
    HotwordReset(recognizer.get());
  });
  EXPECT_GT(detections, 0);
}

TEST(Hotword, RefusesEveryPrefixAndEveryChangedByteWithoutALeak) {
  LoudnessModel parts;
  parts.AddFirstStage();
  parts.AddVerifier(Verifier());
  const Bytes file = parts.Root().EncodeWithFingerprint("bang-");
  EXPECT_THAT(HotwordModelId(test::LoadHotwordModel(file).get()), testing::StartsWith("bang-"));

  // Damage to the id's own length, or to the count of fields, can leave a sound file without an id.
  const auto passes_for_the_original = [](const Bytes& bytes) {
    const test::HotwordModel model = test::LoadHotwordModel(bytes);
    return model != nullptr && HotwordModelId(model.get()) != nullptr;
  };
  const auto damage = [&] {
    const test::LogCapture quiet;
    for (size_t i = 0; i < file.size(); ++i) {
      EXPECT_EQ(test::LoadHotwordModel(Bytes(file.begin(), file.begin() + i)), nullptr) << i;
      Bytes changed = file;
      changed[i] ^= 1;
      EXPECT_FALSE(passes_for_the_original(changed)) << i;
    }
  };
  EXPECT_EQ(test::MeasureHeapUse(damage).leaked_blocks, 0);
}

}  // namespace
}  // namespace dorix
