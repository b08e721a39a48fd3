// The input is a hotword model file.

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_target.h"
#include "support/hotword_listening.h"
#include "support/record_builder.h"

namespace test {
namespace {

using namespace dorix;
using Clock = std::chrono::steady_clock;

// A model may be slow within the limits; the rest of its audio is then not worth the time.
constexpr auto kPatience = std::chrono::milliseconds(100);

// Reads all that the result points to, for the sanitizer to check.
void Inspect(const HotwordProcessResult& result) {
  // Volatile, so that the compiler must keep the reads, whose sum nobody uses.
  volatile int64_t sum = 0;
  for (int32_t i = 0; i < result.num_hotword_results; ++i) {
    const DeepHotwordResult& phrase = result.hotword_results[i];
    const ResultDetails& details = *phrase.result_details;
    // The last element is the first to fall outside the array if the size is too large. There is
    // no test for zero, so a result must have at least one firing frame; the phrase below may be
    // empty.
    sum = sum ^ details.frame_firing_indices[details.frame_firing_indices_size - 1];
    if (phrase.phrase_length > 0) sum = sum ^ phrase.phrase[phrase.phrase_length - 1];
  }
  if (result.hotword_detected && result.num_hotword_results == 0) std::abort();
}

// What one slot has learnt must be fit for another.
void EnrolAndCopy(const HotwordModel& model, HotwordStateHandle* state) {
  float score = 0;
  // Adaptation may fail for want of usable speech or a verifier, which is no fault. Once it
  // succeeds, reading the speaker model and storing it in slot 1 must succeed too.
  if (HotwordAdaptSpeakerModel(state, 0, &score) != kHotwordSpeakerOk) return;
  Bytes speaker(HotwordSpeakerModelSize(model.get()));
  if (HotwordGetSpeakerModel(state, 0, speaker.data(), speaker.size()) != kHotwordSpeakerOk ||
      HotwordSetSpeakerModel(state, 1, speaker.data(), speaker.size()) != kHotwordSpeakerOk) {
    std::abort();
  }
}

void Run(const HotwordModel& model, HotwordStateHandle* state, size_t first, size_t end) {
  static const Samples audio = ToSamples(ReadFile(VectorFolder("hotword") + "/audio.pcm"));
  // Tested between calls only, so one slow call can overrun it. Each Run gets its own deadline,
  // and it also ends the loop if calls stop consuming samples.
  const Clock::time_point deadline = Clock::now() + kPatience;
  size_t consumed = 0;
  // The end limits where a call may start, not what it reads: a call at 7992 is offered samples up
  // to 8325.
  for (size_t position = first; position < end && Clock::now() < deadline; position += consumed) {
    HotwordProcessResult result;
    HotwordProcess(state, &audio.at(position), std::min<size_t>(333, audio.size() - position),
                   &consumed, &result);
    Inspect(result);
  }
  EnrolAndCopy(model, state);
}

}  // namespace

std::vector<Bytes> FuzzSeeds() {
  std::vector<Bytes> seeds = ReadFiles(VectorFolder("hotword"), ".model");
  for (const char* name : {"hotword_float", "hotword_uint8", "hotword_verifier"}) {
    seeds.push_back(ReadFile(VectorFolder("embedded") + "/" + name + ".model"));
  }
  seeds.push_back(ExampleFile("hotword.model"));
  for (Bytes& seed : seeds) seed = WithoutModelId(seed);
  return seeds;
}

void FuzzOne(const Bytes& input) {
  const HotwordModel model = LoadHotwordModel(input);
  if (model == nullptr) return;
  const char* const id = HotwordModelId(model.get());
  // The id comes from the file, so it must be shorter than the file.
  if (id != nullptr && std::strlen(id) >= input.size()) std::abort();
  // Taken from the input's size, so the same input always makes the same choice.
  if (input.size() % 4 == 0) HotwordDisableFirstStage(model.get());

  const Recognizer recognizer = NewRecognizer(model, 2);
  if (recognizer == nullptr) return;
  Run(model, recognizer.get(), 0, 8000);
  HotwordReset(recognizer.get());
  // The second half of the audio runs in this mode on the state just reset.
  HotwordSetEnrollmentMode(recognizer.get(), 1);
  Run(model, recognizer.get(), 8000, 16000);
}

}  // namespace test
