// The Java objects in which a recognizer reports. They are made once and refilled by each call, so
// that listening makes no garbage.

#pragma once

#include <jni.h>

#include <cstdint>
#include <memory>

#include "speech/dorix/api/hotword_result_classes.h"
#include "speech/dorix/api/jni_classes.h"
#include "speech/dorix/hotword/hotword_result.h"

namespace dorix {

// A method that returns false or null has thrown.
class HotwordResultObjects {
 public:
  bool Create(JNIEnv* env, int32_t num_phrases, bool has_verifier, int32_t num_speakers);

  // Returns the one VelnorHotwordResult.
  jobject Fill(JNIEnv* env, const HotwordProcessResult& process_result, jint bytes_consumed);

  // Returns a new AdaptSpeakerModelResult.
  jobject NewAdaptResult(JNIEnv* env, jbyteArray speaker_model, float score) const;

 private:
  bool CreateSpeakerResult(JNIEnv* env);
  bool CreateHotwordResults(JNIEnv* env);

  void FillHotwordResult(JNIEnv* env, jobject object, const DeepHotwordResult& hotword) const;
  bool FillPhrase(JNIEnv* env, jobject object, const DeepHotwordResult& hotword,
                  bool* has_phrase) const;
  void FillVerdict(JNIEnv* env, const DeepVerifierResult& verdict) const;
  void FillSpeakerResult(JNIEnv* env, const DeepVerifierResult* verdict) const;

  VelnorHotwordResultClass result_class_;
  HotwordResultClass hotword_result_class_;
  SpeakerResultClass speaker_result_class_;
  AdaptResultClass adapt_result_class_;

  GlobalRef result_;

  int32_t num_phrases_ = 0;
  // A Java array that the app cannot change. A global reference for each phrase would let a model
  // fill the VM's table of them, at which Android ends the process.
  GlobalRef hotword_result_refs_;
  std::unique_ptr<bool[]> has_phrase_;  // Set when the hotword is first reported.

  // Empty without a verifier.
  int32_t num_speakers_ = 0;
  GlobalRef speaker_result_;
  GlobalRef speaker_scores_array_;
};

}  // namespace dorix
