// The natives of VelnorHotwordRecognizer that make speaker models from the phrase just heard.

#include <jni.h>

#include <memory>
#include <new>

#include "speech/dorix/api/jni_arrays.h"
#include "speech/dorix/api/velnor_hotword_recognizer.h"

namespace dorix {
namespace {

// The slot in which a new speaker's model is made.
constexpr int32_t kBorrowedSlot = 0;

bool CheckStatus(JNIEnv* env, HotwordSpeakerStatus status, const char* message) {
  return Require(env, status == kHotwordSpeakerOk, JniThrowRuntimeException, message);
}

// Leaves the model of the latest phrase in `model`, and the slot as it found it.
bool EnrolInBorrowedSlot(JNIEnv* env, HotwordStateHandle* state, jbyte* backup, jbyte* model,
                         jsize size) {
  // Nothing has changed yet if the backup fails, so it is enough to return.
  if (!CheckStatus(env, HotwordGetSpeakerModel(state, kBorrowedSlot, backup, size),
                   "Failed to backup original speaker model")) {
    return false;
  }
  // Adaptation then starts from an empty slot and not from the voice of a speaker who already has
  // it.
  HotwordClearSpeakerModel(state, kBorrowedSlot);
  // Guarded here, so that nothing can unwind past the restoring.
  const bool made = GuardAllocations(env, [&] {
    float score = 0;
    // The score is not used. If adapting fails, the model is not read, so the first failure is the
    // one reported.
    return CheckStatus(env, HotwordAdaptSpeakerModel(state, kBorrowedSlot, &score),
                       "Failed to adapt new speaker model") &&
           CheckStatus(env, HotwordGetSpeakerModel(state, kBorrowedSlot, model, size),
                       "Failed to generate new speaker model");
  });
  // Runs whether or not a model was made, because the slot may belong to an enrolled speaker whose
  // model was cleared above.
  const HotwordSpeakerStatus restored = HotwordSetSpeakerModel(state, kBorrowedSlot, backup, size);
  // After a failure above an exception is already pending, so a failed restore is reported just
  // when `made` is true.
  return made && CheckStatus(env, restored, "Failed to restore original speaker model");
}

}  // namespace

DORIX_NATIVE(jobject, VelnorHotwordRecognizer, nativeAdaptSpeakerModel)
(JNIEnv* env, jclass, jlong handle, jint speaker_index) {
  return WithRecord<NativeHotwordRecognizer>(env, handle, [&](auto& self) -> jobject {
    float score = 0;
    // Changes the speaker's slot at once. When a later step fails Java gets an exception, but the
    // slot keeps the adapted model.
    HotwordSpeakerStatus status = HotwordAdaptSpeakerModel(self.state.get(), speaker_index, &score);
    if (!Require(env, status != kHotwordSpeakerBadIndex, JniThrowArrayIndexOutOfBoundsException,
                 "Invalid speaker model index") ||
        !CheckStatus(env, status, "Unexpected return code from adaptation")) {
      return nullptr;
    }
    const auto size = static_cast<jsize>(HotwordSpeakerModelSize(self.data));
    jbyteArray model = env->NewByteArray(size);
    if (!OrOutOfMemory(env, model, "Failed to allocate buffer for speaker model")) return nullptr;
    // ScopedBytes lives until the end of this statement, so the array is released before it goes
    // into the result.
    status = HotwordGetSpeakerModel(self.state.get(), speaker_index,
                                    ScopedBytes(env, model, Access::kReadWrite).data(), size);
    if (!CheckStatus(env, status, "Failed to extract adapted speaker model")) return nullptr;
    return self.results.NewAdaptResult(env, model, score);
  });
}

DORIX_NATIVE(jbyteArray, VelnorHotwordRecognizer, nativeNewSpeakerFromProcessedAudio)
(JNIEnv* env, jclass, jlong handle) {
  const auto enrol = [&](NativeHotwordRecognizer& self) -> jbyteArray {
    // Also ensures that the borrowed slot exists, because a recognizer whose data has a verifier
    // is created with at least one slot.
    if (!Require(env, HotwordSpeakerVerificationEnabled(self.data),
                 JniThrowUnsupportedOperationException,
                 "Speaker verification is not supported with the given data")) {
      return nullptr;
    }
    const auto size = static_cast<jsize>(HotwordSpeakerModelSize(self.data));
    const std::unique_ptr<jbyte[]> backup(new (std::nothrow) jbyte[size]);
    const std::unique_ptr<jbyte[]> model(new (std::nothrow) jbyte[size]);
    if (!Require(env, backup != nullptr && model != nullptr, JniThrowOutOfMemoryError,
                 "Failed to allocate native buffers for speaker data") ||
        !EnrolInBorrowedSlot(env, self.state.get(), backup.get(), model.get(), size)) {
      return nullptr;
    }
    // The slot is restored by now, so running out of memory here loses the new model and nothing
    // else.
    jbyteArray array =
        OrOutOfMemory(env, env->NewByteArray(size), "Failed to allocate return array");
    if (array != nullptr) env->SetByteArrayRegion(array, 0, size, model.get());
    return array;
  };
  return WithRecord<NativeHotwordRecognizer>(
      env, handle, enrol,
      {JniThrowIllegalStateException, "VelnorHotwordDataState has been closed"});
}

}  // namespace dorix
