#include "speech/dorix/api/jni_exceptions.h"

namespace dorix {
namespace {

jint Throw(JNIEnv* env, const char* class_name, const char* message) {
  env->ExceptionClear();
  jclass exception_class = env->FindClass(class_name);
  return exception_class != nullptr ? env->ThrowNew(exception_class, message) : 0;
}

}  // namespace

jint JniThrowOutOfMemoryError(JNIEnv* env, const char* message) {
  return Throw(env, "java/lang/OutOfMemoryError", message);
}

jint JniThrowNoClassDefFoundError(JNIEnv* env, const char* message) {
  return Throw(env, "java/lang/NoClassDefFoundError", message);
}

jint JniThrowNoSuchFieldError(JNIEnv* env, const char* message) {
  return Throw(env, "java/lang/NoSuchFieldError", message);
}

jint JniThrowNoSuchMethodError(JNIEnv* env, const char* message) {
  return Throw(env, "java/lang/NoSuchMethodError", message);
}

jint JniThrowRuntimeException(JNIEnv* env, const char* message) {
  return Throw(env, "java/lang/RuntimeException", message);
}

jint JniThrowNullPointerException(JNIEnv* env, const char* message) {
  return Throw(env, "java/lang/NullPointerException", message);
}

jint JniThrowIllegalArgumentException(JNIEnv* env, const char* message) {
  return Throw(env, "java/lang/IllegalArgumentException", message);
}

jint JniThrowArrayIndexOutOfBoundsException(JNIEnv* env, const char* message) {
  return Throw(env, "java/lang/ArrayIndexOutOfBoundsException", message);
}

jint JniThrowIllegalStateException(JNIEnv* env, const char* message) {
  return Throw(env, "java/lang/IllegalStateException", message);
}

jint JniThrowUnsupportedOperationException(JNIEnv* env, const char* message) {
  return Throw(env, "java/lang/UnsupportedOperationException", message);
}

}  // namespace dorix
