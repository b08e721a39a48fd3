// The input is a speaker model, offered to a recognizer that then scores and adapts it.

#include <cstdlib>

#include "fuzz/fuzz_target.h"
#include "support/hotword_listening.h"

namespace test {
namespace {

using namespace dorix;

// Aborts in every build, where an assert would vanish under NDEBUG, so that a broken rule always
// ends the run as a crash.
void Require(bool condition) {
  if (!condition) std::abort();
}

// Takes a snapshot of slot 0. Its size comes from the model alone, so two snapshots of one
// recognizer can be compared byte for byte.
Bytes SlotBytes(const HotwordModel& model, const Recognizer& recognizer) {
  Bytes bytes(HotwordSpeakerModelSize(model.get()));
  Require(HotwordGetSpeakerModel(recognizer.get(), 0, bytes.data(), bytes.size()) ==
          kHotwordSpeakerOk);
  return bytes;
}

// Adapts slot 0 at each detection, while the audio is still being fed. The closing check on the
// count keeps a run without detections from passing with nothing tested.
void ScoreAndAdapt(const Recognizer& recognizer, const Samples& audio) {
  int detections = 0;
  Listen(recognizer, audio, 480, [&](const HotwordProcessResult& result, size_t) {
    ++detections;
    const float speaker_score = result.verifier_result->speaker_scores[0];
    float model_score = 0;
    HotwordAdaptSpeakerModel(recognizer.get(), 0, &model_score);
    // The speaker score may be 0 but the model score may not, so a call that leaves model_score at
    // its initial 0 fails here.
    Require(speaker_score >= 0 && speaker_score <= 1 && model_score > 0 && model_score <= 1);
  });
  Require(detections > 0);
}

}  // namespace

std::vector<Bytes> FuzzSeeds() { return ReadFiles(VectorFolder("hotword"), ".speaker"); }

void FuzzOne(const Bytes& input) {
  // These are loaded once and shared by all inputs. The file's bytes stay in place for as long as
  // the model made from them.
  static const Bytes file = ReadFile(VectorFolder("hotword") + "/speaker_slots.model");
  static const HotwordModel model = LoadHotwordModel(file);
  static const Samples audio = [] {
    Samples all = ToSamples(ReadFile(VectorFolder("hotword") + "/audio.pcm"));
    // Keeps samples 9600 to 17999, which is 8400 of them. The tail goes first, since erasing the
    // head would shift the position 18000.
    all.erase(all.begin() + 18000, all.end());
    all.erase(all.begin(), all.begin() + 9600);
    return all;
  }();

  const Recognizer recognizer = NewRecognizer(model, 1);
  const Bytes before = SlotBytes(model, recognizer);
  const bool accepted =
      HotwordSetSpeakerModel(recognizer.get(), 0, input.data(), input.size()) == kHotwordSpeakerOk;
  Require(accepted == HotwordIsSpeakerModelCompatible(model.get(), input.data(), input.size()));
  // A refused model must leave the slot as it was, down to the last byte.
  if (!accepted) return Require(SlotBytes(model, recognizer) == before);

  ScoreAndAdapt(recognizer, audio);
  HotwordReset(recognizer.get());
  ScoreAndAdapt(recognizer, audio);
  const Bytes adapted = SlotBytes(model, recognizer);
  Require(HotwordIsSpeakerModelCompatible(model.get(), adapted.data(), adapted.size()));
}

}  // namespace test
