/*
 * Resolves Java classes, fields and constructors, and holds objects in global references that
 * outlive a single native call. JavaClass keeps its class in a GlobalRef, and the other look-ups
 * and New work on that class, so FindClass must succeed first.
 */
#include "speech/dorix/api/jni_classes.h"

#include <cstdio>
#include <new>

#include "speech/dorix/api/jni_exceptions.h"

namespace dorix {

jclass JniFindClassOrThrow(JNIEnv* env, const char* name) {
  jclass found = env->FindClass(name);
  if (found == nullptr) JniThrowNoClassDefFoundError(env, name);
  return found;
}

bool JniFindFieldsOrThrow(JNIEnv* env, jclass java_class, const char* simple_name,
                          std::initializer_list<JavaField> fields) {
  // Stops at the first missing field, leaving the later ids untouched. The error reads like
  // "HotwordResult.hotwordScore with type F", cut short if it would pass 255 characters.
  for (const JavaField& field : fields) {
    *field.id = env->GetFieldID(java_class, field.name, field.signature);
    if (*field.id == nullptr) {
      char message[256];
      std::snprintf(message, sizeof(message), "%s.%s with type %s", simple_name, field.name,
                    field.signature);
      JniThrowNoSuchFieldError(env, message);
      return false;
    }
  }
  return true;
}

// A JNIEnv belongs to one thread, so the destructor asks the stored VM for that of the current
// thread instead of keeping the one given to Hold.
GlobalRef::~GlobalRef() {
  void* env = nullptr;
  if (reference_ != nullptr && vm_->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK) {
    static_cast<JNIEnv*>(env)->DeleteGlobalRef(reference_);
  }
}

bool GlobalRef::Hold(JNIEnv* env, jobject local) {
  if (local == nullptr) return false;
  env->GetJavaVM(&vm_);
  reference_ = env->NewGlobalRef(local);
  // Callers run under GuardAllocations, which turns this into OutOfMemoryError.
  if (reference_ == nullptr) throw std::bad_alloc();
  // A native may count on only 16 local references.
  env->DeleteLocalRef(local);
  return true;
}

bool JavaClass::FindClass(JNIEnv* env, const char* name) {
  // The global reference also keeps the class from being unloaded, which would make its field and
  // method ids invalid.
  return class_.Hold(env, JniFindClassOrThrow(env, name));
}

bool JavaClass::FindFields(JNIEnv* env, const char* simple_name,
                           std::initializer_list<JavaField> fields) const {
  return JniFindFieldsOrThrow(env, get(), simple_name, fields);
}

bool JavaClass::FindConstructor(JNIEnv* env, const char* message) {
  constructor_ = env->GetMethodID(get(), "<init>", "()V");
  if (constructor_ == nullptr && message != nullptr) JniThrowNoSuchMethodError(env, message);
  return constructor_ != nullptr;
}

jobject JavaClass::New(JNIEnv* env, const char* message) const {
  return OrOutOfMemory(env, env->NewObject(get(), constructor_), message);
}

}  // namespace dorix
