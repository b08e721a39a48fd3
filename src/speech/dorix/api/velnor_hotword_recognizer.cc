// The natives of VelnorHotwordRecognizer that create it, feed it audio and close it.

#include "speech/dorix/api/velnor_hotword_recognizer.h"

#include <jni.h>

#include <algorithm>
#include <new>

#include "speech/dorix/api/jni_arguments.h"
#include "speech/dorix/api/jni_arrays.h"
#include "speech/dorix/api/jni_data_objects.h"
#include "speech/dorix/api/velnor_hotword_data.h"

namespace dorix {
namespace {

constexpr DataClass kDataClass{"com/velnor/speech/dorix/VelnorHotwordData",
                               "nativeHotwordData",
                               "hotwordData is null.",
                               nullptr,
                               "VelnorHotwordData.nativeHotwordData",
                               "Provided hotwordData appears to have been deleted"};

// Needs `self.data` to be set, since the buffer takes its size from there. One channel needs no
// buffer, because Process then hands the engine the Java samples as they are.
bool SetUpChannels(JNIEnv* env, const NativeHotwordData& model, NativeHotwordRecognizer& self) {
  self.num_channels = model.num_channels;
  self.channel_to_use = model.channel_to_use;
  if (self.num_channels == 1) return true;
  self.channel_buffer_capacity = HotwordIdealBufferSamples(self.data);
  self.channel_buffer.reset(new (std::nothrow) int16_t[self.channel_buffer_capacity]);
  return OrOutOfMemory(env, self.channel_buffer.get(), "Failed to allocate multi-channel buffer");
}

// `bytes` is released on return, which must come before LoadSpeakerModels deletes the local
// reference to the array.
HotwordSpeakerStatus SetSpeakerModel(JNIEnv* env, jbyteArray speaker_model, int32_t slot,
                                     NativeHotwordRecognizer& self) {
  const jsize size = env->GetArrayLength(speaker_model);
  const ScopedBytes bytes(env, speaker_model, Access::kReadOnly);
  return HotwordSetSpeakerModel(self.state.get(), slot, bytes.data(), size);
}

// Puts the model at index i of the Java array into slot i. With a count of 0 the loop does not
// run, so `speaker_models` may then be null.
bool LoadSpeakerModels(JNIEnv* env, jobjectArray speaker_models, int32_t count,
                       NativeHotwordRecognizer& self) {
  for (int32_t slot = 0; slot < count; ++slot) {
    auto* element = static_cast<jbyteArray>(env->GetObjectArrayElement(speaker_models, slot));
    // A null element leaves its slot without a model and does not shift the others: {A, null, C}
    // fills slots 0 and 2.
    if (element == nullptr) continue;
    const HotwordSpeakerStatus status = SetSpeakerModel(env, element, slot, self);
    // Local references would otherwise pile up until the native returns, one for each speaker
    // model.
    env->DeleteLocalRef(element);
    if (!CheckArgument(env, status == kHotwordSpeakerOk, "Invalid speaker model provided")) {
      return false;
    }
  }
  return true;
}

// `speaker_models` is null for none.
jlong NativeHotwordRecognizerCreate(JNIEnv* env, jobject hotword_data,
                                    jobjectArray speaker_models) {
  const auto* model = FromHandle<NativeHotwordData>(ReadDataHandle(env, kDataClass, hotword_data));
  if (model == nullptr) return 0;
  const jsize num_speakers = speaker_models != nullptr ? env->GetArrayLength(speaker_models) : 0;
  const bool has_verifier = HotwordSpeakerVerificationEnabled(model->data.get());
  if (!Require(env, has_verifier || num_speakers == 0, JniThrowUnsupportedOperationException,
               "Provided hotwordData does not support speaker verification")) {
    return 0;
  }
  // Enrolling a new speaker borrows a slot, so a verifier always gets one.
  const int32_t slots = has_verifier ? std::max(num_speakers, 1) : 0;
  // For a verifier, no speakers make 1 slot and 3 speakers make 3; without one there are 0. The
  // cost is checked before the record is allocated.
  if (!CheckArgument(env, HotwordAcceptsSpeakers(model->data.get(), slots),
                     "Too many speaker models: scoring them all would take longer than the "
                     "hotword data allows for a second of audio")) {
    return 0;
  }
  const auto build = [&](NativeHotwordRecognizer& self) {
    // Comes first, because SetUpChannels and the steps after it read `self.data`.
    self.data = model->data.get();
    if (!SetUpChannels(env, *model, self)) return false;
    // The state is made with `slots` but the results with `num_speakers`, so a slot that exists
    // just for enrolling is not counted as a speaker. The models come last because they are loaded
    // into the state.
    self.state.reset(HotwordStateCreate(self.data, slots));
    return CheckArgument(env, self.state != nullptr, "Error creating hotword state") &&
           self.results.Create(env, HotwordNumHotwords(self.data), has_verifier, num_speakers) &&
           LoadSpeakerModels(env, speaker_models, num_speakers, self);
  };
  return NewRecord<NativeHotwordRecognizer>(env, "Failed to allocate native hotword recognizer",
                                            build);
}

// Returns the bytes of `audio` that were consumed.
jint Process(NativeHotwordRecognizer& self, const ScopedSamples& audio,
             HotwordProcessResult* result) {
  const int16_t* samples = audio.data();
  size_t count = audio.size();
  if (self.num_channels > 1) {
    // Takes at most one step, and the caller learns from the returned bytes how far it got. With 2
    // channels and a capacity of 1280, 4000 samples are 2000 per channel, of which 1280 are passed
    // on.
    count = std::min(count / self.num_channels, self.channel_buffer_capacity);
    for (size_t i = 0; i < count; ++i) {
      // Picks the chosen channel out of the interleaved samples: with 2 channels and channel 1,
      // samples 1, 3, 5 and so on.
      self.channel_buffer[i] = samples[i * self.num_channels + self.channel_to_use];
    }
    samples = self.channel_buffer.get();
  }
  size_t consumed = 0;
  HotwordProcess(self.state.get(), samples, count, &consumed, result);
  // `consumed` counts samples of one channel, but Java advances through all of them: 1280 consumed
  // in 2 channels are 5120 bytes.
  return SamplesToBytes(consumed * self.num_channels);
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier): JNI marks an overload with two underscores.
DORIX_NATIVE(jlong, VelnorHotwordRecognizer,
             nativeNew__Lcom_velnor_speech_dorix_VelnorHotwordData_2)
(JNIEnv* env, jclass, jobject hotword_data) {
  return NativeHotwordRecognizerCreate(env, hotword_data, nullptr);
}

// In the mangled name `_2` stands for `;` and `_3` for `[`, so this is the overload that also
// takes a byte[][].
DORIX_NATIVE(jlong, VelnorHotwordRecognizer,
             nativeNew__Lcom_velnor_speech_dorix_VelnorHotwordData_2_3_3B)
(JNIEnv* env, jclass, jobject hotword_data, jobjectArray speaker_models) {
  // Null has to be refused here, because NativeHotwordRecognizerCreate takes it to mean no
  // speakers.
  if (!Require(env, !JniIsNullReference(env, speaker_models), JniThrowNullPointerException,
               "speakerModelBytes must not be null")) {
    return 0;
  }
  return NativeHotwordRecognizerCreate(env, hotword_data, speaker_models);
}
// NOLINTEND(bugprone-reserved-identifier)

DORIX_NATIVE(jobject, VelnorHotwordRecognizer, nativeProcess)
(JNIEnv* env, jclass, jlong handle, jbyteArray audio, jint start_byte, jint length_bytes) {
  return WithRecord<NativeHotwordRecognizer>(env, handle, [&](auto& self) -> jobject {
    // The samples must fill whole frames of all channels: with 2 channels, 8 bytes are 4 samples
    // and pass, while 6 bytes are 3 and fail.
    if (!CheckAudioRange(env, audio, start_byte, length_bytes) ||
        !CheckArgument(
            env, length_bytes / kBytesPerSample % self.num_channels == 0,
            "Audio does not contain the correct number of samples given the number of channels")) {
      return nullptr;
    }
    HotwordProcessResult process_result;
    const jint bytes_consumed =
        Process(self, ScopedSamples(env, audio, start_byte, length_bytes, Access::kReadOnly),
                &process_result);
    return self.results.Fill(env, process_result, bytes_consumed);
  });
}

DORIX_NATIVE(void, VelnorHotwordRecognizer, nativeSetEnrollmentMode)
(JNIEnv* env, jclass, jlong handle, jboolean enrollment_mode) {
  WithRecord<NativeHotwordRecognizer>(env, handle, [&](auto& self) {
    HotwordSetEnrollmentMode(self.state.get(), enrollment_mode ? 1 : 0);
  });
}

DORIX_NATIVE(void, VelnorHotwordRecognizer, nativeReset)(JNIEnv* env, jclass, jlong handle) {
  WithRecord<NativeHotwordRecognizer>(env, handle,
                                      [](auto& self) { HotwordReset(self.state.get()); });
}

DORIX_NATIVE(void, VelnorHotwordRecognizer, nativeClose)(JNIEnv*, jclass, jlong handle) {
  DeleteRecord<NativeHotwordRecognizer>(handle);
}

}  // namespace dorix
