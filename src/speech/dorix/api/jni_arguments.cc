/*
 * Validates the arguments of natives and raises a Java exception for the first check that fails.
 * CheckAudioRange combines the smaller checks with &&, which matters twice: the array is known not
 * to be null before its length is read, and a second throw cannot replace the first.
 */
#include "speech/dorix/api/jni_arguments.h"

#include <cstdint>

#include "speech/dorix/api/jni_arrays.h"
#include "speech/dorix/api/jni_exceptions.h"

namespace dorix {

bool JniIsNullReference(JNIEnv* env, jobject reference) {
  return reference == nullptr || env->IsSameObject(reference, nullptr);
}

bool CheckArgument(JNIEnv* env, bool condition, const char* message) {
  return Require(env, condition, JniThrowIllegalArgumentException, message);
}

bool CheckNotNull(JNIEnv* env, jobject reference, const char* message) {
  return CheckArgument(env, !JniIsNullReference(env, reference), message);
}

// A negative even count passes here, and CheckRange turns it away later. A negative odd one fails,
// as -3 % 2 is -1 in C++.
bool CheckWholeSamples(JNIEnv* env, jint bytes, const char* message) {
  return CheckArgument(env, bytes % kBytesPerSample == 0, message);
}

// The sum is taken in 64 bits, because 2147483647 + 2 would overflow a jint. A negative offset can
// pass the first test, as -2 + 4 does for an array of 10, so the second is needed too. An empty
// range at the very end passes.
bool CheckRange(JNIEnv* env, jarray array, jint offset, jint length, const char* message) {
  return Require(env, int64_t{offset} + length <= env->GetArrayLength(array),
                 JniThrowArrayIndexOutOfBoundsException, message) &&
         Require(env, offset >= 0 && length >= 0, JniThrowArrayIndexOutOfBoundsException,
                 "offsets and lengths must not be negative");
}

bool CheckAudioRange(JNIEnv* env, jbyteArray audio, jint start_byte, jint length_bytes) {
  return CheckNotNull(env, audio, "audio buffer must not be null") &&
         CheckWholeSamples(env, start_byte, "startByte is not 2 byte aligned to sample size") &&
         CheckWholeSamples(env, length_bytes, "lengthBytes is not a multiple of 2") &&
         CheckRange(env, audio, start_byte, length_bytes,
                    "startByte + lengthBytes is over the end of the audioBuffer");
}

}  // namespace dorix
