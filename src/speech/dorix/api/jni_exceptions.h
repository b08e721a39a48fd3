// Raises Java exceptions. A native that has thrown makes no further JNI call but those that release
// something, and returns its empty value: 0, false or null.

#pragma once

#include <jni.h>

#include <new>

namespace dorix {

// A function that throws one class of exception.
struct JniThrow {
  const char* class_name;

  // Replaces the pending exception, if there is one, and returns what ThrowNew does; or 0 when the
  // exception's own class cannot be found.
  jint operator()(JNIEnv* env, const char* message) const;
};

inline constexpr JniThrow JniThrowOutOfMemoryError{"java/lang/OutOfMemoryError"};
inline constexpr JniThrow JniThrowNoClassDefFoundError{"java/lang/NoClassDefFoundError"};
inline constexpr JniThrow JniThrowNoSuchFieldError{"java/lang/NoSuchFieldError"};
inline constexpr JniThrow JniThrowNoSuchMethodError{"java/lang/NoSuchMethodError"};
inline constexpr JniThrow JniThrowRuntimeException{"java/lang/RuntimeException"};
inline constexpr JniThrow JniThrowNullPointerException{"java/lang/NullPointerException"};
inline constexpr JniThrow JniThrowIllegalArgumentException{"java/lang/IllegalArgumentException"};
inline constexpr JniThrow JniThrowArrayIndexOutOfBoundsException{
    "java/lang/ArrayIndexOutOfBoundsException"};
inline constexpr JniThrow JniThrowIllegalStateException{"java/lang/IllegalStateException"};
inline constexpr JniThrow JniThrowUnsupportedOperationException{
    "java/lang/UnsupportedOperationException"};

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
