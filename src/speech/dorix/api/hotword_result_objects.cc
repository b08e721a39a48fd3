/*
 * Builds a recognizer's Java result objects once, then writes the outcome of each processing call
 * into them. Create must have succeeded before Fill or NewAdaptResult is called, since both use
 * the class and field ids that it stores. Fill reaches the phrase objects through a private array,
 * so changes that the app makes to its own array do not redirect it, and then updates the speaker
 * result if there is one. The adapt result is not shared in this way: each call makes a new
 * object.
 */
#include "speech/dorix/api/hotword_result_objects.h"

#include <new>
#include <string_view>

#include "speech/dorix/api/jni_exceptions.h"
#include "speech/dorix/api/jni_strings.h"

namespace dorix {
namespace {

// Scales the detector's integer score to a Java float: 16384 becomes 0.5 and 32768 would become
// 1.0.
constexpr float kQ15One = 32768.0F;

// What Java is told of a hotword that the detector did not report.
DeepHotwordResult Unreported() {
  // Only the start time is overridden. The other members keep the defaults of DeepHotwordResult.
  DeepHotwordResult hotword;
  hotword.start_time_ms = 0;
  return hotword;
}

}  // namespace

bool HotwordResultObjects::Create(JNIEnv* env, int32_t num_phrases, bool has_verifier,
                                  int32_t num_speakers) {
  // The counts are stored first because the helpers below size their arrays from them. The chain
  // then finds the classes before making any object, and makes result_ before
  // CreateHotwordResults, which stores an array in it.
  num_phrases_ = num_phrases;
  num_speakers_ = num_speakers;
  return result_class_.Find(env) && hotword_result_class_.Find(env) &&
         speaker_result_class_.Find(env) && adapt_result_class_.Find(env) &&
         result_class_.FindConstructor(env, "void constructor for VelnorHotwordResult") &&
         result_.Hold(env,
                      result_class_.New(env, "Failed to allocate native VelnorHotwordResult")) &&
         (!has_verifier || CreateSpeakerResult(env)) && CreateHotwordResults(env);
}

bool HotwordResultObjects::CreateSpeakerResult(JNIEnv* env) {
  SpeakerResultClass& type = speaker_result_class_;
  if (!type.FindConstructor(env, "void constructor for SpeakerResult") ||
      !speaker_result_.Hold(env, type.New(env, "Failed to allocate native SpeakerResult")) ||
      !speaker_scores_array_.Hold(env, OrOutOfMemory(env, env->NewFloatArray(num_speakers_),
                                                     "Failed to allocate speaker scores buffer"))) {
    return false;
  }
  // The object and the array stay joined from here on. FillSpeakerResult refills the array through
  // its own global reference and does not read this field again.
  env->SetObjectField(speaker_result_.get(), type.speaker_scores, speaker_scores_array_.get());
  if (num_speakers_ == 0) FillVerdict(env, {});
  return true;
}

// Makes two arrays of the same objects. The first goes into the result for the app to read; the
// second stays private as hotword_result_refs_, and its single global reference keeps every phrase
// object alive.
bool HotwordResultObjects::CreateHotwordResults(JNIEnv* env) {
  const auto new_array = [&](const char* message) {
    return OrOutOfMemory(
        env, env->NewObjectArray(num_phrases_, hotword_result_class_.get(), nullptr), message);
  };
  jobjectArray array = new_array("Failed to allocate array for hotword results");
  if (array == nullptr ||
      !hotword_result_refs_.Hold(
          env, new_array("Failed to allocate internal array for hotword results"))) {
    return false;
  }
  // The trailing () starts each flag as false, so no phrase counts as written yet.
  has_phrase_.reset(OrOutOfMemory(env, new (std::nothrow) bool[num_phrases_](),
                                  "Failed to allocate internal array for hotword phrases"));
  if (has_phrase_ == nullptr) return false;

  env->SetObjectField(result_.get(), result_class_.hotword_results, array);
  for (int32_t i = 0; i < num_phrases_; ++i) {
    jobject object = hotword_result_class_.New(env, "Failed to allocate HotwordResult");
    if (object == nullptr) return false;
    env->SetObjectArrayElement(array, i, object);
    env->SetObjectArrayElement(hotword_result_refs_.get<jobjectArray>(), i, object);
    // Both arrays now keep the object alive. Without this, each turn would leave one more local
    // reference, and a model with many phrases could run out of them.
    env->DeleteLocalRef(object);
  }
  return true;
}

// Refills every phrase slot, including those past num_hotword_results. With 3 phrases and 1
// reported, slots 1 and 2 get the Unreported values, so no score or time of an earlier call
// lingers there. The returned reference is the global one that this class owns: the caller must
// not delete it, and the next call overwrites the object's contents.
jobject HotwordResultObjects::Fill(JNIEnv* env, const HotwordProcessResult& process_result,
                                   jint bytes_consumed) {
  jobject result = result_.get();
  env->SetIntField(result, result_class_.bytes_consumed, bytes_consumed);
  env->SetBooleanField(result, result_class_.speech_detected, process_result.speech_detected);
  env->SetBooleanField(result, result_class_.hotword_detected, process_result.hotword_detected);

  for (int32_t i = 0; i < num_phrases_; ++i) {
    const DeepHotwordResult hotword =
        i < process_result.num_hotword_results ? process_result.hotword_results[i] : Unreported();
    jobject object = env->GetObjectArrayElement(hotword_result_refs_.get<jobjectArray>(), i);
    FillHotwordResult(env, object, hotword);
    if (!FillPhrase(env, object, hotword, &has_phrase_[i])) {
      // An exception that FillPhrase has raised is kept. The general one is thrown only when none
      // is pending, so that a null return still comes with an exception.
      if (!env->ExceptionCheck()) {
        JniThrowRuntimeException(env, "Failed to copy C struct to Java object");
      }
      return nullptr;
    }
    env->DeleteLocalRef(object);
  }
  // The speaker result exists only if Create was told of a verifier. With no speakers enrolled,
  // any verdict is passed on as null.
  if (speaker_result_.get() != nullptr) {
    FillSpeakerResult(env, num_speakers_ > 0 ? process_result.verifier_result : nullptr);
  }
  return result;
}

void HotwordResultObjects::FillHotwordResult(JNIEnv* env, jobject object,
                                             const DeepHotwordResult& hotword) const {
  const HotwordResultClass& fields = hotword_result_class_;
  env->SetBooleanField(object, fields.fired, hotword.fired);
  env->SetBooleanField(object, fields.low_confidence, hotword.low_confidence);
  env->SetFloatField(object, fields.score, static_cast<float>(hotword.int_score) / kQ15One);
  env->SetLongField(object, fields.start_time, hotword.start_time_ms);
  env->SetLongField(object, fields.end_time, hotword.end_time_ms);
  env->SetBooleanField(object, fields.end_hint, hotword.end_hint);
  env->SetFloatField(object, fields.hotword_power, hotword.hotword_power);
  env->SetFloatField(object, fields.background_power, hotword.background_power);
}

// Writes the phrase of a slot at most once, on the first report that carries one, so later calls
// make no string. This relies on slot i standing for the same phrase in each call. False means
// that the string could not be made.
bool HotwordResultObjects::FillPhrase(JNIEnv* env, jobject object, const DeepHotwordResult& hotword,
                                      bool* has_phrase) const {
  if (hotword.phrase == nullptr || *has_phrase) return true;
  const auto make_string = [&] {
    // The text is bounded by phrase_length, not by a terminator.
    const std::string_view text(hotword.phrase, hotword.phrase_length);
    return OrOutOfMemory(env, JniNewString(env, text), "Failed to create string for phrase");
  };
  // Converting the text allocates native memory, which can throw std::bad_alloc. Catching it here
  // gives the error this message instead of the general one of an outer guard.
  jstring string = GuardAllocations(env, make_string, "Failed to allocate buffer for phrase.");
  // The flag is still clear at this point, so a later call tries the phrase again.
  if (string == nullptr) return false;
  env->SetObjectField(object, hotword_result_class_.phrase, string);
  env->DeleteLocalRef(string);
  *has_phrase = true;
  return true;
}

void HotwordResultObjects::FillVerdict(JNIEnv* env, const DeepVerifierResult& verdict) const {
  const SpeakerResultClass& fields = speaker_result_class_;
  jobject object = speaker_result_.get();
  env->SetIntField(object, fields.best_speaker, verdict.best_speaker);
  env->SetBooleanField(object, fields.speaker_detected, verdict.speaker_detected);
  env->SetBooleanField(object, fields.should_adapt, verdict.should_adapt);
  env->SetBooleanField(object, fields.authenticated, verdict.authenticated);
}

void HotwordResultObjects::FillSpeakerResult(JNIEnv* env, const DeepVerifierResult* verdict) const {
  // Without a verdict the object goes back to default values and is also detached, so Java reads
  // null in speakerResult. A later verdict attaches the same object again.
  FillVerdict(env, verdict != nullptr ? *verdict : DeepVerifierResult());
  env->SetObjectField(result_.get(), result_class_.speaker_result,
                      verdict != nullptr ? speaker_result_.get() : nullptr);
  // The recognizer has a slot for each score, and they all go at once: a call into the VM for each
  // would cost far more than scoring the slot.
  if (verdict == nullptr || num_speakers_ == 0) return;
  // Copies exactly num_speakers_ floats, so speaker_scores must hold at least that many, and the
  // Java array was made with that length.
  env->SetFloatArrayRegion(speaker_scores_array_.get<jfloatArray>(), 0, num_speakers_,
                           verdict->speaker_scores);
}

// Returns a local reference. The Java object refers to the given array itself, not to a copy, so
// later writes to that array would show in the result.
jobject HotwordResultObjects::NewAdaptResult(JNIEnv* env, jbyteArray speaker_model,
                                             float score) const {
  jobject object = adapt_result_class_.New(env, "Failed to allocate adapt speaker result");
  if (object == nullptr) return nullptr;
  env->SetFloatField(object, adapt_result_class_.model_score, score);
  env->SetObjectField(object, adapt_result_class_.speaker_model, speaker_model);
  return object;
}

}  // namespace dorix
