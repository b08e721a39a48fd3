// The natives of EchoCancellingInputStream.

#include <jni.h>

#include "speech/dorix/api/jni_arguments.h"
#include "speech/dorix/api/jni_arrays.h"
#include "speech/dorix/api/jni_classes.h"
#include "speech/dorix/api/jni_records.h"
#include "speech/dorix/echo_canceller/echo_canceller.h"
#include "speech/dorix/memory/byte_buffer.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {
namespace {

// What nativeProcess returns when it has to be given more input.
constexpr jint kNothingMoved = -1;

struct NativeEchoCanceller {
  static constexpr ClosedError kClosed{JniThrowIllegalStateException,
                                       "EchoCancellingInputStream has been closed"};

  jfieldID reference_input_buffer_write_pos_field = nullptr;
  jfieldID mixed_input_buffer_write_pos_field = nullptr;
  jfieldID latched_field = nullptr;
  jfieldID alignment_index_field = nullptr;
  EchoCancellerData data;
  EchoCancellerState state;
  MemoryArena arena = MemoryArenaNewHeap();
};

bool FindFields(JNIEnv* env, jclass stream_class, NativeEchoCanceller& self) {
  return JniFindFieldsOrThrow(
      env, stream_class, "EchoCancellingInputStream",
      {{"referenceInputBufferWritePos", "I", &self.reference_input_buffer_write_pos_field},
       {"mixedInputBufferWritePos", "I", &self.mixed_input_buffer_write_pos_field},
       {"latched", "Z", &self.latched_field},
       {"alignmentIndex", "I", &self.alignment_index_field}});
}

bool ReadConfig(JNIEnv* env, jbyteArray array, EchoCancellerConfig* config, MemoryArena* arena) {
  const jsize config_size = env->GetArrayLength(array);
  void* const config_bytes = MemoryArenaAlloc(arena, kDefaultAlignment, config_size, false);
  if (!OrOutOfMemory(env, config_bytes, "Failed to allocate echo canceller data")) return false;
  env->GetByteArrayRegion(array, 0, config_size, static_cast<jbyte*>(config_bytes));

  ByteBuffer cursor = ByteBufferForReading(config_bytes, config_size);
  bool ok = true;
  EchoCancellerConfigRead(&cursor, config, &ok, arena);
  return CheckArgument(env, ok, "Failed to parse echo canceller config");
}

bool Build(JNIEnv* env, jbyteArray config_array, jint sample_rate, NativeEchoCanceller& self) {
  const EchoCancellerParams params{sample_rate};
  EchoCancellerConfig config;
  return ReadConfig(env, config_array, &config, &self.arena) &&
         OrOutOfMemory(env, EchoCancellerDataAlloc(&params, &config, &self.data, &self.arena),
                       "Failed to allocate EchoCancellerData") &&
         OrOutOfMemory(env, EchoCancellerStateAlloc(&self.data, &self.state, &self.arena),
                       "Failed to allocate EchoCancellerState");
}

bool CheckInputs(JNIEnv* env, jbyteArray mixed, jint mixed_bytes, jbyteArray reference,
                 jint reference_bytes) {
  return CheckNotNull(env, mixed, "mixedInput can not be null") &&
         CheckNotNull(env, reference, "referenceInput cannot be null") &&
         CheckWholeSamples(env, mixed_bytes, "mixedBytesRead is not a multiple of 2") &&
         CheckWholeSamples(env, reference_bytes, "referenceBytesRead is not a multiple of 2");
}

bool CheckOutput(JNIEnv* env, jbyteArray output, jint offset, jint size) {
  return CheckNotNull(env, output, "output cannot be null") &&
         CheckWholeSamples(env, offset, "outputByteOffset is not a multiple of 2") &&
         CheckWholeSamples(env, size, "outputSizeBytes is not a multiple of 2") &&
         CheckRange(env, output, offset, size,
                    "outputByteOffset + outputSizeBytes is greater than the length of the output");
}

struct Outcome {
  jint mixed_bytes_left;
  jint reference_bytes_left;
  jint output_bytes;  // Or kNothingMoved.
};

Outcome Cancel(NativeEchoCanceller& self, const ScopedSamples& mixed,
               const ScopedSamples& reference, const ScopedSamples& output) {
  const bool was_latched = self.state.aligner_result.latched;
  size_t reference_consumed = 0;
  size_t mixed_consumed = 0;
  const size_t written = EchoCancellerProcess(
      reference.data(), reference.size(), mixed.data(), mixed.size(), &self.data, &self.state,
      &reference_consumed, &mixed_consumed, output.data(), output.size());
  const bool moved = written > 0 || reference_consumed > 0 || mixed_consumed > 0 ||
                     self.state.aligner_result.latched != was_latched;
  return {mixed.KeepUnconsumed(mixed_consumed), reference.KeepUnconsumed(reference_consumed),
          moved ? SamplesToBytes(written) : kNothingMoved};
}

}  // namespace

DORIX_NATIVE(jlong, EchoCancellingInputStream, nativeNew)
(JNIEnv* env, jclass stream_class, jbyteArray config, jint sample_rate) {
  if (!CheckNotNull(env, config, "echoCancellerConfig cannot be null")) return 0;
  return NewRecord<NativeEchoCanceller>(env, "Failed to allocate echo canceller", [&](auto& self) {
    return FindFields(env, stream_class, self) && Build(env, config, sample_rate, self);
  });
}

DORIX_NATIVE(jint, EchoCancellingInputStream, nativeProcess)
(JNIEnv* env, jobject stream, jlong handle, jbyteArray mixed, jint mixed_bytes,
 jbyteArray reference, jint reference_bytes, jbyteArray output, jint output_offset,
 jint output_size) {
  return WithRecord<NativeEchoCanceller>(env, handle, [&](auto& self) -> jint {
    if (!CheckInputs(env, mixed, mixed_bytes, reference, reference_bytes) ||
        !CheckOutput(env, output, output_offset, output_size) ||
        !CheckRange(env, mixed, 0, mixed_bytes,
                    "mixedBytesRead is greater than the length of mixedInput") ||
        !CheckRange(env, reference, 0, reference_bytes,
                    "referenceBytesRead is greater than the length of referenceInput")) {
      return 0;
    }
    const Outcome outcome =
        Cancel(self, ScopedSamples(env, mixed, 0, mixed_bytes, Access::kReadWrite),
               ScopedSamples(env, reference, 0, reference_bytes, Access::kReadWrite),
               ScopedSamples(env, output, output_offset, output_size, Access::kReadWrite));
    env->SetIntField(stream, self.mixed_input_buffer_write_pos_field, outcome.mixed_bytes_left);
    env->SetIntField(stream, self.reference_input_buffer_write_pos_field,
                     outcome.reference_bytes_left);
    env->SetBooleanField(stream, self.latched_field, self.state.aligner_result.latched);
    env->SetIntField(stream, self.alignment_index_field, EchoCancellerAlignmentIndex(&self.state));
    return outcome.output_bytes;
  });
}

DORIX_NATIVE(jint, EchoCancellingInputStream, nativeFlush)
(JNIEnv* env, jclass, jlong handle, jbyteArray output, jint output_offset, jint output_size) {
  return WithRecord<NativeEchoCanceller>(env, handle, [&](auto& self) -> jint {
    if (!CheckOutput(env, output, output_offset, output_size)) return 0;
    const ScopedSamples room(env, output, output_offset, output_size, Access::kReadWrite);
    return SamplesToBytes(EchoCancellerFlush(&self.data, &self.state, room.data(), room.size()));
  });
}

DORIX_NATIVE(jint, EchoCancellingInputStream, nativeGetIdealOutputSize)
(JNIEnv* env, jclass, jlong handle) {
  return WithRecord<NativeEchoCanceller>(env, handle, [](auto& self) {
    return SamplesToBytes(EchoCancellerIdealOutputSize(&self.data));
  });
}

DORIX_NATIVE(void, EchoCancellingInputStream, nativeClose)(JNIEnv*, jclass, jlong handle) {
  DeleteRecord<NativeEchoCanceller>(handle);
}

}  // namespace dorix
