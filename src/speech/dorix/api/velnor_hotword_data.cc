// The natives of VelnorHotwordData.

#include "speech/dorix/api/velnor_hotword_data.h"

#include <jni.h>

#include "speech/dorix/api/jni_arguments.h"
#include "speech/dorix/api/jni_strings.h"

namespace dorix {
namespace {

// Allows channels 0 to num_channels - 1: with two channels, 0 and 1 pass while 2 and -1 fail. The
// count is checked first, so that a count of 0 is reported as such and not as a bad channel.
bool CheckChannels(JNIEnv* env, jint num_channels, jint channel_to_use) {
  return CheckArgument(env, num_channels >= 1, "numChannels must be positive") &&
         CheckArgument(env, channel_to_use < num_channels,
                       "channelToUse must be less than numChannels") &&
         CheckArgument(env, channel_to_use >= 0, "channelToUse must not be negative");
}

// Guards the natives that are meaningless without a verifier. Java can avoid the exception by
// asking nativeIsSpeakerVerificationEnabled first, which just answers.
bool CheckHasVerifier(JNIEnv* env, const NativeHotwordData& self) {
  return Require(env, HotwordSpeakerVerificationEnabled(self.data.get()),
                 JniThrowUnsupportedOperationException,
                 "VelnorHotwordData does not contain speaker verification");
}

}  // namespace

DORIX_NATIVE(jlong, VelnorHotwordData, nativeNew)
(JNIEnv* env, jclass, jbyteArray model, jint sample_rate, jint num_channels, jint channel_to_use,
 jboolean disable_first_stage) {
  if (!CheckNotNull(env, model, "hotwordDataBytes must not be null") ||
      !CheckChannels(env, num_channels, channel_to_use)) {
    return 0;
  }
  const auto build = [&](NativeHotwordData& self) {
    self.num_channels = num_channels;
    self.channel_to_use = channel_to_use;
    ModelBytes& bytes = self.aligned_bytes;
    if (!bytes.CopyFrom(env, model)) return false;
    // With a rate below 1 `data` stays null, and the check below reports it like unreadable bytes.
    if (sample_rate >= 1) {
      self.data.reset(HotwordDataCreate(bytes.data(), bytes.size(), sample_rate, nullptr, nullptr));
    }
    // Java must be able to learn how much audio makes a step.
    const bool usable = self.data != nullptr &&
                        FitsJavaByteCount(HotwordIdealBufferSamples(self.data.get()), num_channels);
    // The limit covers the step of all channels together: 1280 samples in each of 2 channels take
    // 5120 bytes.
    if (!CheckArgument(env, usable, "Error parsing hotword data buffer")) return false;
    // Has to wait until `data` is known to exist, and has to happen before Java gets the handle,
    // because recognizers count on data that no longer changes.
    if (disable_first_stage) HotwordDisableFirstStage(self.data.get());
    return true;
  };
  return NewRecord<NativeHotwordData>(env, "Failed to allocate native hotword data", build);
}

DORIX_NATIVE(jstring, VelnorHotwordData, nativeGetHotwordModelId)
(JNIEnv* env, jclass, jlong handle) {
  return WithRecord<NativeHotwordData>(env, handle, [&](auto& self) {
    const char* const id = HotwordModelId(self.data.get());
    return id != nullptr ? JniNewString(env, id) : nullptr;
  });
}

DORIX_NATIVE(jboolean, VelnorHotwordData, nativeIsSpeakerVerificationEnabled)
(JNIEnv* env, jclass, jlong handle) {
  return WithRecord<NativeHotwordData>(
      env, handle, [](auto& self) { return HotwordSpeakerVerificationEnabled(self.data.get()); });
}

DORIX_NATIVE(jboolean, VelnorHotwordData, nativeIsSpeakerModelCompatible)
(JNIEnv* env, jclass, jlong handle, jbyteArray speaker_model) {
  return WithRecord<NativeHotwordData>(env, handle, [&](auto& self) {
    // The verifier is checked first, so data without one raises UnsupportedOperationException even
    // when the model is null too.
    if (!CheckHasVerifier(env, self) ||
        !CheckNotNull(env, speaker_model, "speakerModel must not be null")) {
      return false;
    }
    const jsize size = env->GetArrayLength(speaker_model);
    const ScopedBytes bytes(env, speaker_model, Access::kReadOnly);
    return HotwordIsSpeakerModelCompatible(self.data.get(), bytes.data(), size);
  });
}

DORIX_NATIVE(jint, VelnorHotwordData, nativeMaxNumImpostorAttemptsForVoiceUnlock)
(JNIEnv* env, jclass, jlong handle) {
  return WithRecord<NativeHotwordData>(env, handle, [&](auto& self) {
    // The 0 is a filler: the exception is what Java sees.
    return CheckHasVerifier(env, self) ? HotwordMaxImpostorAttempts(self.data.get()) : 0;
  });
}

DORIX_NATIVE(jint, VelnorHotwordData, nativeIdealBufferBytes)(JNIEnv* env, jclass, jlong handle) {
  return WithRecord<NativeHotwordData>(env, handle, [](auto& self) {
    // Java supplies all channels interleaved, so a step is the samples of one channel times the
    // number of channels. nativeNew has made sure that the bytes fit a jint.
    return SamplesToBytes(HotwordIdealBufferSamples(self.data.get()) * self.num_channels);
  });
}

DORIX_NATIVE(void, VelnorHotwordData, nativeClose)(JNIEnv*, jclass, jlong handle) {
  DeleteRecord<NativeHotwordData>(handle);
}

}  // namespace dorix
