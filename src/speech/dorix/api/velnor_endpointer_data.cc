// The natives of VelnorEndpointerData.

#include "speech/dorix/api/velnor_endpointer_data.h"

#include <jni.h>

#include <string_view>

#include "speech/dorix/api/jni_arguments.h"
#include "speech/dorix/api/jni_strings.h"

namespace dorix {

DORIX_NATIVE(jlong, VelnorEndpointerData, nativeNew)
(JNIEnv* env, jclass, jbyteArray model, jint sample_rate) {
  if (!CheckNotNull(env, model, "endpointerDataBytes must not be null")) return 0;
  const auto build = [&](NativeEndpointerData& self) {
    ModelBytes& bytes = self.aligned_bytes;
    // The engine is given the record's own copy, because the data keeps pointing into the bytes
    // after this call has returned.
    if (!bytes.CopyFrom(env, model)) return false;
    // A rate below 1 never reaches the engine. `data` then stays null, and Java gets the same
    // error as for bytes that cannot be parsed.
    if (sample_rate >= 1) {
      self.data.reset(EndpointerDataCreate(bytes.data(), bytes.size(), sample_rate));
    }
    // Java must be able to learn how much audio makes a step.
    const bool usable =
        self.data != nullptr && FitsJavaByteCount(EndpointerIdealBufferSamples(self.data.get()));
    return CheckArgument(env, usable, "Error parsing endpointer data buffer");
  };
  return NewRecord<NativeEndpointerData>(env, "Failed to allocate native endpointer data", build);
}

DORIX_NATIVE(jint, VelnorEndpointerData, nativeIdealBufferBytes)
(JNIEnv* env, jclass, jlong handle) {
  return WithRecord<NativeEndpointerData>(env, handle, [](auto& self) {
    // Cannot overflow a jint, because nativeNew refused data whose step has too many bytes.
    return SamplesToBytes(EndpointerIdealBufferSamples(self.data.get()));
  });
}

DORIX_NATIVE(jstring, VelnorEndpointerData, nativeGetEndpointerModelId)
(JNIEnv* env, jclass, jlong handle) {
  return WithRecord<NativeEndpointerData>(env, handle, [&](auto& self) {
    const std::string_view id = EndpointerModelId(self.data.get());
    // Null data means that there is no id and gives Java null, while an empty id gives an empty
    // string.
    return id.data() != nullptr ? JniNewString(env, id) : nullptr;
  });
}

DORIX_NATIVE(void, VelnorEndpointerData, nativeClose)(JNIEnv*, jclass, jlong handle) {
  DeleteRecord<NativeEndpointerData>(handle);
}

}  // namespace dorix
