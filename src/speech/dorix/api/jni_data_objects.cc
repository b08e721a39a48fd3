/*
 * Reads the native handle out of a Java model object, raising an exception worded by the DataClass
 * at each step that fails. A return of 0 therefore means that an exception is pending.
 */
#include "speech/dorix/api/jni_data_objects.h"

#include "speech/dorix/api/jni_arguments.h"
#include "speech/dorix/api/jni_classes.h"
#include "speech/dorix/api/jni_exceptions.h"

namespace dorix {

jlong ReadDataHandle(JNIEnv* env, const DataClass& data_class, jobject object) {
  if (JniIsNullReference(env, object)) {
    JniThrowNullPointerException(env, data_class.null_message);
    return 0;
  }
  jclass java_class = JniFindClassOrThrow(env, data_class.name);
  if (java_class == nullptr) {
    // Replaces the NoClassDefFoundError already pending, since throwing clears the earlier
    // exception.
    if (data_class.no_class_message != nullptr) {
      JniThrowNoSuchFieldError(env, data_class.no_class_message);
    }
    return 0;
  }
  // The id is looked up anew on each call and not kept, so the class needs no global reference.
  jfieldID field = env->GetFieldID(java_class, data_class.handle_field, "J");
  if (field == nullptr) {
    JniThrowNoSuchFieldError(env, data_class.no_field_message);
    return 0;
  }
  const jlong handle = env->GetLongField(object, field);
  if (handle == 0) JniThrowNullPointerException(env, data_class.closed_message);
  return handle;
}

}  // namespace dorix
