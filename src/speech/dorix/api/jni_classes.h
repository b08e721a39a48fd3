// Looks up Java classes and their members, and keeps Java objects from one call to the next. A
// look-up that fails has thrown. Whatever is looked up by name must also be listed in
// java/dorix.pro, or an app's shrinker will rename it.

#pragma once

#include <jni.h>

#include <initializer_list>

namespace dorix {

// `name` is in slash form. Returns a local reference, or null.
jclass JniFindClassOrThrow(JNIEnv* env, const char* name);

struct JavaField {
  const char* name;
  const char* signature;
  jfieldID* id;
};

// Stores the id of each field in turn. `simple_name` stands for the class in the error.
bool JniFindFieldsOrThrow(JNIEnv* env, jclass java_class, const char* simple_name,
                          std::initializer_list<JavaField> fields);

// Owns a global reference. It may be destroyed on any thread that runs Java code.
class GlobalRef {
 public:
  GlobalRef() = default;
  GlobalRef(const GlobalRef&) = delete;
  GlobalRef& operator=(const GlobalRef&) = delete;
  ~GlobalRef();

  // Takes over a local reference, once. Null stands for an object whose creation has thrown, and
  // gives false. Throws std::bad_alloc when the VM has no reference to spare.
  bool Hold(JNIEnv* env, jobject local);

  template <typename Reference = jobject>
  Reference get() const {
    return static_cast<Reference>(reference_);
  }

 private:
  JavaVM* vm_ = nullptr;
  jobject reference_ = nullptr;
};

// A class whose objects native code makes and fills. FindClass comes first.
class JavaClass {
 public:
  bool FindClass(JNIEnv* env, const char* name);
  bool FindFields(JNIEnv* env, const char* simple_name,
                  std::initializer_list<JavaField> fields) const;

  // The one without arguments. With no `message`, the VM's own NoSuchMethodError stands.
  bool FindConstructor(JNIEnv* env, const char* message = nullptr);

  // Returns a local reference, or null after throwing OutOfMemoryError with `message`.
  jobject New(JNIEnv* env, const char* message) const;

  jclass get() const { return class_.get<jclass>(); }

 private:
  GlobalRef class_;
  jmethodID constructor_ = nullptr;
};

}  // namespace dorix
