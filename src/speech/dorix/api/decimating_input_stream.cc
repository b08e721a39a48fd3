// The natives of DecimatingInputStream.

#include <jni.h>

#include "speech/dorix/api/jni_arguments.h"
#include "speech/dorix/api/jni_arrays.h"
#include "speech/dorix/api/jni_classes.h"
#include "speech/dorix/api/jni_records.h"
#include "speech/dorix/decimation/decimator.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {
namespace {

// Decimal digits in the denominator of a ratio of rates.
constexpr int32_t kRatioPrecision = 4;

struct NativeDecimator {
  static constexpr ClosedError kClosed{JniThrowIllegalStateException,
                                       "DecimatingInputStream has been closed"};

  DecimatorData data;
  DecimatorState state;
  jfieldID input_buffer_write_pos_field = nullptr;
  MemoryArena arena = MemoryArenaNewHeap();
};

bool CheckSettings(JNIEnv* env, jint input_rate, jint output_rate, jint ideal_buffer_size) {
  return CheckArgument(env, input_rate >= 1, "inputSampleRate must be positive") &&
         CheckArgument(env, output_rate < input_rate,
                       "outputSampleRate must be less than inputSampleRate") &&
         CheckArgument(env, output_rate >= 1, "outputSampleRate must be positive") &&
         CheckArgument(env, ideal_buffer_size >= 1, "idealBufferSize must be greater than 0");
}

bool CheckInput(JNIEnv* env, jbyteArray input, jint length) {
  return CheckNotNull(env, input, "input buffer can not be null") &&
         CheckWholeSamples(env, length, "inputLength is not a multiple of 2") &&
         CheckRange(env, input, 0, length, "inputLength is greater than the length of the input");
}

bool CheckOutput(JNIEnv* env, jbyteArray output, jint offset, jint length) {
  return CheckNotNull(env, output, "output buffer can not be null") &&
         CheckWholeSamples(env, offset, "outputOffset is not a multiple of 2") &&
         CheckWholeSamples(env, length, "outputLength is not a multiple of 2") &&
         CheckRange(env, output, offset, length,
                    "outputLength + outputOffset is greater than the length of the output");
}

struct Outcome {
  jint input_bytes_left;
  jint output_bytes;
};

// Runs the decimator until nothing more can move.
Outcome Decimate(NativeDecimator& decimator, const ScopedSamples& input,
                 const ScopedSamples& output) {
  size_t total_consumed = 0;
  size_t total_produced = 0;
  size_t consumed = 0;
  size_t produced = 0;
  do {
    DecimatorProcess(input.data() + total_consumed, input.size() - total_consumed, &decimator.data,
                     &decimator.state, &consumed, output.data() + total_produced,
                     output.size() - total_produced, &produced);
    total_consumed += consumed;
    total_produced += produced;
  } while (consumed > 0 || produced > 0);
  return {input.KeepUnconsumed(total_consumed), SamplesToBytes(total_produced)};
}

}  // namespace

DORIX_NATIVE(jlong, DecimatingInputStream, nativeNew)
(JNIEnv* env, jclass stream_class, jint input_rate, jint output_rate, jint ideal_buffer_size) {
  if (!CheckSettings(env, input_rate, output_rate, ideal_buffer_size)) return 0;
  DecimatorParams params;
  DecimatorParamsInit(input_rate, output_rate, kRatioPrecision, &params);

  return NewRecord<NativeDecimator>(env, "Failed to allocate native decimator", [&](auto& self) {
    return JniFindFieldsOrThrow(
               env, stream_class, "DecimatingInputStream",
               {{"inputBufferWritePos", "I", &self.input_buffer_write_pos_field}}) &&
           OrOutOfMemory(env, DecimatorDataAlloc(&params, &self.data, &self.arena),
                         "Failed to allocate native decimator data.") &&
           OrOutOfMemory(
               env, DecimatorStateAlloc(&self.data, ideal_buffer_size, &self.state, &self.arena),
               "Failed to allocate native decimator state.");
  });
}

DORIX_NATIVE(jint, DecimatingInputStream, nativeGetExtraSamplesNeededInInput)
(JNIEnv* env, jclass, jlong handle) {
  return WithRecord<NativeDecimator>(
      env, handle, [](auto& self) -> jint { return DecimatorExtraSamplesNeeded(&self.data); });
}

DORIX_NATIVE(jint, DecimatingInputStream, nativeProcess)
(JNIEnv* env, jobject stream, jlong handle, jbyteArray input, jint input_length, jbyteArray output,
 jint output_offset, jint output_length) {
  return WithRecord<NativeDecimator>(env, handle, [&](auto& self) -> jint {
    if (!CheckInput(env, input, input_length) ||
        !CheckOutput(env, output, output_offset, output_length)) {
      return 0;
    }
    const Outcome outcome =
        Decimate(self, ScopedSamples(env, input, 0, input_length, Access::kReadWrite),
                 ScopedSamples(env, output, output_offset, output_length, Access::kReadWrite));
    env->SetIntField(stream, self.input_buffer_write_pos_field, outcome.input_bytes_left);
    return outcome.output_bytes;
  });
}

DORIX_NATIVE(void, DecimatingInputStream, nativeClose)(JNIEnv*, jclass, jlong handle) {
  DeleteRecord<NativeDecimator>(handle);
}

}  // namespace dorix
