// Finds the record of a loaded model, for an endpointer or a recognizer that is built on it.

#pragma once

#include <jni.h>

namespace dorix {

// A Java class that holds a loaded model, and what is said when each step of reaching it fails.
struct DataClass {
  const char* name;
  const char* handle_field;
  const char* null_message;
  const char* no_class_message;  // Null to leave the NoClassDefFoundError as it is.
  const char* no_field_message;
  const char* closed_message;
};

// Returns the object's handle, or 0 after throwing. The Java side keeps the record alive for as
// long as anything that was built on it.
jlong ReadDataHandle(JNIEnv* env, const DataClass& data_class, jobject object);

}  // namespace dorix
