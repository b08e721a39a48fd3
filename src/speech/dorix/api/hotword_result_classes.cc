/*
 * Looks up the nested Java result classes by name and stores their field ids, through which
 * HotwordResultObjects later writes results. Each look-up takes the class first, then the
 * constructor where it is wanted here, then the fields, chained with && so that the first failure
 * ends it with its exception pending. The names and type signatures must match the Java
 * declarations exactly, because a mismatch shows only at run time.
 */
#include "speech/dorix/api/hotword_result_classes.h"

#define RECOGNIZER "com/velnor/speech/dorix/VelnorHotwordRecognizer"
// Adjacent literals join at compile time, and $ marks a nested class, so RESULT "$HotwordResult"
// names HotwordResult inside VelnorHotwordResult inside VelnorHotwordRecognizer.
#define RESULT RECOGNIZER "$VelnorHotwordResult"

namespace dorix {

// The constructor is looked up separately, by HotwordResultObjects::Create, once all four classes
// are found.
bool VelnorHotwordResultClass::Find(JNIEnv* env) {
  return FindClass(env, RESULT) &&
         FindFields(env, "VelnorHotwordResult",
                    {{"bytesConsumed", "I", &bytes_consumed},
                     {"speechDetected", "Z", &speech_detected},
                     {"hotwordDetected", "Z", &hotword_detected},
                     {"hotwordResults", "[L" RESULT "$HotwordResult;", &hotword_results},
                     {"speakerResult", "L" RESULT "$SpeakerResult;", &speaker_result}});
}

bool HotwordResultClass::Find(JNIEnv* env) {
  return FindClass(env, RESULT "$HotwordResult") &&
         FindConstructor(env, "void constructor for VelnorHotwordResult.HotwordResult") &&
         FindFields(env, "HotwordResult",
                    {{"hotwordFired", "Z", &fired},
                     {"hotwordLowConfidence", "Z", &low_confidence},
                     {"hotwordScore", "F", &score},
                     {"hotwordStartTime", "J", &start_time},
                     {"hotwordEndTime", "J", &end_time},
                     {"hotwordEndHint", "Z", &end_hint},
                     {"hotwordPower", "F", &hotword_power},
                     {"backgroundPower", "F", &background_power},
                     {"phrase", "Ljava/lang/String;", &phrase}});
}

// The constructor is left to CreateSpeakerResult, which runs only with a verifier, so a recognizer
// without one does not need it.
bool SpeakerResultClass::Find(JNIEnv* env) {
  return FindClass(env, RESULT "$SpeakerResult") &&
         FindFields(env, "SpeakerResult",
                    {{"bestSpeaker", "I", &best_speaker},
                     {"speakerDetected", "Z", &speaker_detected},
                     {"shouldAdapt", "Z", &should_adapt},
                     {"authenticated", "Z", &authenticated},
                     {"speakerScores", "[F", &speaker_scores}});
}

bool AdaptResultClass::Find(JNIEnv* env) {
  return FindClass(env, RECOGNIZER "$AdaptSpeakerModelResult") &&
         FindConstructor(env, "void constructor for AdaptSpeakerModelResult") &&
         FindFields(env, "AdaptSpeakerModelResult",
                    {{"speakerModel", "[B", &speaker_model}, {"modelScore", "F", &model_score}});
}

}  // namespace dorix
