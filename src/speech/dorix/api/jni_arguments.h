// The checks that natives make of their arguments. Each returns whether it passed, and has thrown
// when it did not.

#pragma once

#include <jni.h>

namespace dorix {

// True for null, and for a weak reference that has been cleared.
bool JniIsNullReference(JNIEnv* env, jobject reference);

// These throw IllegalArgumentException.
bool CheckArgument(JNIEnv* env, bool condition, const char* message);
bool CheckNotNull(JNIEnv* env, jobject reference, const char* message);
bool CheckWholeSamples(JNIEnv* env, jint bytes, const char* message);

// Throws ArrayIndexOutOfBoundsException, with `message` when the range runs over the array's end.
bool CheckRange(JNIEnv* env, jarray array, jint offset, jint length, const char* message);

// All that the endpointer and the recognizer ask of the audio of one call.
bool CheckAudioRange(JNIEnv* env, jbyteArray audio, jint start_byte, jint length_bytes);

}  // namespace dorix
