// Raises Java exceptions. A native that has thrown makes no further JNI call but those that release
// something, and returns its empty value: 0, false or null.

#pragma once

#include <jni.h>

#include <new>

namespace dorix {

// Each replaces the pending exception, if there is one, and returns what ThrowNew does; or 0 when
// the exception's own class cannot be found.
jint JniThrowOutOfMemoryError(JNIEnv* env, const char* message);
jint JniThrowNoClassDefFoundError(JNIEnv* env, const char* message);
jint JniThrowNoSuchFieldError(JNIEnv* env, const char* message);
jint JniThrowNoSuchMethodError(JNIEnv* env, const char* message);
jint JniThrowRuntimeException(JNIEnv* env, const char* message);
jint JniThrowNullPointerException(JNIEnv* env, const char* message);
jint JniThrowIllegalArgumentException(JNIEnv* env, const char* message);
jint JniThrowArrayIndexOutOfBoundsException(JNIEnv* env, const char* message);
jint JniThrowIllegalStateException(JNIEnv* env, const char* message);
jint JniThrowUnsupportedOperationException(JNIEnv* env, const char* message);

using JniThrow = jint (*)(JNIEnv* env, const char* message);

// Returns `condition`, and throws when it is false, so that a native's checks chain with &&.
inline bool Require(JNIEnv* env, bool condition, JniThrow raise, const char* message) {
  if (!condition) raise(env, message);
  return condition;
}

// Returns `allocation`, native or Java, and throws OutOfMemoryError when it is null.
template <typename Pointer>
Pointer OrOutOfMemory(JNIEnv* env, Pointer allocation, const char* message) {
  if (allocation == nullptr) JniThrowOutOfMemoryError(env, message);
  return allocation;
}

// Runs `body`, and turns std::bad_alloc into OutOfMemoryError and the empty value. Every native
// runs under this, because a C++ exception that reached the VM would end the process.
template <typename Body>
auto GuardAllocations(JNIEnv* env, Body body,
                      const char* message = "Failed to allocate native memory") {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    JniThrowOutOfMemoryError(env, message);
    return decltype(body())();
  }
}

}  // namespace dorix
