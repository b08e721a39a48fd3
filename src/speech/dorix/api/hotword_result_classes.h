// The result classes that are nested in VelnorHotwordRecognizer, as native code knows them. Each
// Find returns false after throwing for the first thing that is missing.

#pragma once

#include <jni.h>

#include "speech/dorix/api/jni_classes.h"

namespace dorix {

struct VelnorHotwordResultClass : JavaClass {
  bool Find(JNIEnv* env);

  jfieldID bytes_consumed{}, speech_detected{}, hotword_detected{};
  jfieldID hotword_results{}, speaker_result{};
};

struct HotwordResultClass : JavaClass {
  bool Find(JNIEnv* env);

  jfieldID fired{}, low_confidence{}, score{}, start_time{}, end_time{}, end_hint{};
  jfieldID hotword_power{}, background_power{}, phrase{};
};

struct SpeakerResultClass : JavaClass {
  bool Find(JNIEnv* env);

  jfieldID best_speaker{}, speaker_detected{}, should_adapt{}, authenticated{}, speaker_scores{};
};

struct AdaptResultClass : JavaClass {
  bool Find(JNIEnv* env);

  jfieldID speaker_model{}, model_score{};
};

}  // namespace dorix
