#include "speech/dorix/hotword/hotword_vectors.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "support/hotword_listening.h"
#include "support/transcript.h"

namespace test {
namespace {

using namespace dorix;

using Events = std::vector<HotwordEvent>;

void PrintInfo(const HotwordDataHandle* data, Step& step) {
  const char* const id = HotwordModelId(data);
  step.Print(HotwordIdealBufferSamples(data), HotwordNumHotwords(data),
             HotwordSpeakerVerificationEnabled(data), HotwordSpeakerModelSize(data),
             HotwordMaxImpostorAttempts(data), id != nullptr ? id : "-");
}

void PrintDetail(const DeepHotwordResult& phrase, Step& step) {
  step.Print("detail", std::string_view(phrase.phrase, phrase.phrase_length), phrase.hotword_power,
             phrase.background_power);
  const ResultDetails& details = *phrase.result_details;
  for (int32_t i = 0; i < details.frame_firing_indices_size; ++i) {
    step.Append(details.frame_firing_indices[i]);
  }
}

void PrintVerdict(const DeepVerifierResult& verdict, Step& step) {
  step.Print("verifier", verdict.best_speaker, verdict.speaker_detected, verdict.should_adapt,
             verdict.authenticated);
  for (int32_t i = 0; i < verdict.num_speakers; ++i) step.Append(verdict.speaker_scores[i] * 256);
  for (int32_t i = 0; i < verdict.num_intervals; ++i) {
    step.Print("interval", verdict.interval_fired[i].label, verdict.interval_fired[i].fired);
  }
}

void Process(HotwordStateHandle* state, const Samples& audio, Events* events, Step& step) {
  const auto first = step.Argument<size_t>();
  const auto count = step.Argument<size_t>();
  ASSERT_LE(first + count, audio.size());
  size_t consumed = 0;
  HotwordProcessResult result;
  events->clear();
  HotwordProcess(state, audio.data() + first, count, &consumed, &result);
  EXPECT_TRUE(result.speech_detected);
  EXPECT_FALSE(result.idle_timeout);

  for (const HotwordEvent event : *events) step.Print("event", event);
  step.Print("result", consumed, result.hotword_detected);
  for (int32_t i = 0; i < result.num_hotword_results; ++i) {
    const DeepHotwordResult& phrase = result.hotword_results[i];
    step.Print("phrase", phrase.fired, phrase.low_confidence, phrase.end_hint, phrase.int_score,
               phrase.start_time_ms, phrase.end_time_ms);
  }
  for (int32_t i = 0; result.hotword_detected && i < result.num_hotword_results; ++i) {
    PrintDetail(result.hotword_results[i], step);
  }
  if (result.verifier_result != nullptr) PrintVerdict(*result.verifier_result, step);
}

void Adapt(HotwordStateHandle* state, Step& step) {
  float score = 0;
  const HotwordSpeakerStatus status = HotwordAdaptSpeakerModel(state, step.Argument(), &score);
  step.Print(status);
  if (status == kHotwordSpeakerOk) step.Append(score);
}

void Get(const HotwordStateHandle* state, const VectorCase& vector_case, Step& step) {
  const int slot = step.Argument();
  Bytes bytes(step.Argument<size_t>());
  const HotwordSpeakerStatus status =
      HotwordGetSpeakerModel(state, slot, bytes.data(), bytes.size());
  step.Print(status);
  if (status == kHotwordSpeakerOk) {
    EXPECT_EQ(bytes, vector_case.FileNamed(step.Argument<std::string>()));
  }
}

void Set(const HotwordDataHandle* data, HotwordStateHandle* state, const VectorCase& vector_case,
         Step& step) {
  const int slot = step.Argument();
  const Bytes bytes = vector_case.FileNamed(step.Argument<std::string>());
  step.Print(HotwordIsSpeakerModelCompatible(data, bytes.data(), bytes.size()));
  step.Append(HotwordSetSpeakerModel(state, slot, bytes.data(), bytes.size()));
}

}  // namespace

std::set<std::string> HotwordCaseKeys() {
  return {"model", "audio", "rate", "slots", "disable_first_stage", "transcript", "refused"};
}

void RunHotwordCase(const VectorCase& vector_case) {
  const Bytes file = vector_case.File("model");
  Events events;
  const HotwordModel model(HotwordDataCreate(
      file.data(), file.size(), vector_case.Int("rate"), &events,
      [](HotwordEvent event, void* context) { static_cast<Events*>(context)->push_back(event); }));
  Recognizer recognizer;
  if (model != nullptr) {
    if (vector_case.Int("disable_first_stage") != 0) HotwordDisableFirstStage(model.get());
    recognizer = NewRecognizer(model, vector_case.Int("slots"));
  }
  ASSERT_EQ(recognizer == nullptr, vector_case.Refused());
  if (vector_case.Refused()) return;

  const Samples audio = vector_case.Audio("audio");
  HotwordStateHandle* const state = recognizer.get();
  const StepTable steps = {
      {"info", [&](Step& step) { PrintInfo(model.get(), step); }},
      {"process", [&](Step& step) { Process(state, audio, &events, step); }},
      {"enroll", [&](Step& step) { HotwordSetEnrollmentMode(state, step.Argument<uint32_t>()); }},
      {"reset", [&](Step&) { HotwordReset(state); }},
      {"adapt", [&](Step& step) { Adapt(state, step); }},
      {"clear", [&](Step& step) { step.Print(HotwordClearSpeakerModel(state, step.Argument())); }},
      {"get", [&](Step& step) { Get(state, vector_case, step); }},
      {"set", [&](Step& step) { Set(model.get(), state, vector_case, step); }},
  };
  ReplayTranscript(vector_case, steps);
}

}  // namespace test
