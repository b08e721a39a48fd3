// The natives of VelnorEndpointer.

#include <jni.h>

#include "speech/dorix/api/jni_arguments.h"
#include "speech/dorix/api/jni_arrays.h"
#include "speech/dorix/api/jni_classes.h"
#include "speech/dorix/api/jni_data_objects.h"
#include "speech/dorix/api/jni_records.h"
#include "speech/dorix/api/velnor_endpointer_data.h"
#include "speech/dorix/endpointer/endpointer.h"

namespace dorix {
namespace {

// Everything one endpointer keeps between calls. It holds no reference to the VelnorEndpointerData
// that `state` was created from, so that record has to stay open for as long as this one is used.
struct NativeEndpointer {
  static constexpr ClosedError kClosed{JniThrowIllegalStateException,
                                       "VelnorEndpointer has been closed"};

  Owned<EndpointerStateHandle, EndpointerStateFree> state;
  EndpointerResult endpointer_result{};
  // Counted since creation or the last reset, and kept in 64 bits so that the count itself stays
  // exact where the Java field wraps.
  int64_t total_bytes_consumed = 0;

  // One Java object serves all calls: nativeProcess returns it and nativeReset rewrites it, so a
  // caller that keeps an earlier result sees it change.
  GlobalRef result;
  jfieldID bytes_consumed_field = nullptr;
  jfieldID event_timestamp_ms_field = nullptr;
  jfieldID endpointer_event_field = nullptr;
};

constexpr DataClass kDataClass{"com/velnor/speech/dorix/VelnorEndpointerData",
                               "nativeEndpointerData",
                               "endpointerData is null.",
                               "Unable to get class for VelnorEndpointerData",
                               "Unable to get field id for nativeEndpointerData",
                               "Provided endpointerData appears to have been deleted"};

// Looks up the class, its fields and its constructor in turn, and stops at the first that fails.
// The field ids stay valid because the object held in `result` keeps its class loaded.
bool CreateResult(JNIEnv* env, NativeEndpointer& self) {
  JavaClass type;
  return type.FindClass(env, "com/velnor/speech/dorix/VelnorEndpointer$VelnorEndpointerResult") &&
         type.FindFields(env, "VelnorEndpointerResult",
                         {{"bytesConsumed", "I", &self.bytes_consumed_field},
                          {"eventTimestampMs", "J", &self.event_timestamp_ms_field},
                          {"endpointerEvent", "I", &self.endpointer_event_field}}) &&
         type.FindConstructor(env) &&
         self.result.Hold(env, type.New(env, "Failed to allocate native VelnorEndpointerResult"));
}

// Returns whether a frame was scored.
bool Process(NativeEndpointer& self, const ScopedSamples& samples) {
  size_t consumed = 0;
  const bool scored = EndpointerProcess(self.state.get(), samples.data(), samples.size(), &consumed,
                                        &self.endpointer_result);
  // The engine may take fewer samples than it was given, so the total grows by what it took: 160
  // samples of two bytes add 320.
  self.total_bytes_consumed += SamplesToBytes(consumed);
  return scored;
}

void Report(JNIEnv* env, const NativeEndpointer& self) {
  jobject result = self.result.get();
  // Java is told the low 32 bits, which wrap after 18 hours at 16 kHz.
  env->SetIntField(result, self.bytes_consumed_field, static_cast<jint>(self.total_bytes_consumed));
  env->SetLongField(result, self.event_timestamp_ms_field,
                    self.endpointer_result.event_timestamp_ms);
  env->SetIntField(result, self.endpointer_event_field, self.endpointer_result.event);
}

}  // namespace

DORIX_NATIVE(jlong, VelnorEndpointer, nativeNew)(JNIEnv* env, jclass, jobject endpointer_data) {
  const auto* model =
      FromHandle<NativeEndpointerData>(ReadDataHandle(env, kDataClass, endpointer_data));
  if (model == nullptr) return 0;
  const auto build = [&](NativeEndpointer& self) {
    self.state.reset(EndpointerStateCreate(model->data.get()));
    return CheckArgument(env, self.state != nullptr, "Error creating endpointer state") &&
           CreateResult(env, self);
  };
  return NewRecord<NativeEndpointer>(env, "Failed to allocate native endpointer recognizer", build);
}

DORIX_NATIVE(jobject, VelnorEndpointer, nativeProcess)
(JNIEnv* env, jclass, jlong handle, jbyteArray audio, jint start_byte, jint length_bytes) {
  return WithRecord<NativeEndpointer>(env, handle, [&](NativeEndpointer& self) -> jobject {
    if (!CheckAudioRange(env, audio, start_byte, length_bytes)) return nullptr;
    // The samples are a temporary that is gone when this statement ends, so the array is let go
    // before Report makes its JNI calls.
    const bool scored =
        Process(self, ScopedSamples(env, audio, start_byte, length_bytes, Access::kReadOnly));
    // Without a scored frame the Java object keeps its last values. The bytes consumed meanwhile
    // stay in the total and reach Java with the next scored frame.
    if (scored) Report(env, self);
    return self.result.get();
  });
}

DORIX_NATIVE(void, VelnorEndpointer, nativeReset)(JNIEnv* env, jclass, jlong handle) {
  WithRecord<NativeEndpointer>(env, handle, [&](auto& self) {
    EndpointerReset(self.state.get());
    // The timestamp and event have to be cleared as well, since Report copies all three values and
    // would otherwise write the old ones back.
    self.endpointer_result = {};
    self.total_bytes_consumed = 0;
    Report(env, self);
  });
}

DORIX_NATIVE(void, VelnorEndpointer, nativeClose)(JNIEnv*, jclass, jlong handle) {
  DeleteRecord<NativeEndpointer>(handle);
}

}  // namespace dorix
