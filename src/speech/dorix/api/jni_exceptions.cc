/*
 * Raises a Java exception by class name, in place of any that is already pending.
 */
#include "speech/dorix/api/jni_exceptions.h"

namespace dorix {

jint JniThrow::operator()(JNIEnv* env, const char* message) const {
  // FindClass must not be called while an exception is pending.
  env->ExceptionClear();
  jclass exception_class = env->FindClass(class_name);
  return exception_class != nullptr ? env->ThrowNew(exception_class, message) : 0;
}

}  // namespace dorix
