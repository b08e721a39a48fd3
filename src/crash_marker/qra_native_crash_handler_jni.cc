// The natives of com.velnor.android.apps.qra.ferrin.QraNativeCrashHandler.

#include <jni.h>

#include <cstring>

#include "crash_marker/crash_marker.h"

namespace {

// The exception stays pending and is raised once the native method returns, so Java does not see
// the false. If the class is not found, FindClass has left its own exception pending instead.
jboolean Throw(JNIEnv* env, const char* class_name, const char* message) {
  if (jclass exception = env->FindClass(class_name)) env->ThrowNew(exception, message);
  return JNI_FALSE;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  void* env = nullptr;
  // Returning -1, which is no valid version, makes the VM refuse to load the library.
  return vm->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK ? JNI_VERSION_1_6 : -1;
}

JNIEXPORT jboolean JNICALL
Java_com_velnor_android_apps_qra_ferrin_QraNativeCrashHandler_nativeInstallSignalHandler(
    JNIEnv* env, jobject /*class_or_object*/, jstring path) {
  if (path == nullptr) return Throw(env, "java/lang/NullPointerException", "path can not be null");
  const char* const bytes = env->GetStringUTFChars(path, nullptr);
  if (bytes == nullptr) return JNI_FALSE;  // The VM has thrown OutOfMemoryError.
  // The VM's bytes last only until they are released below, but the path must last until a crash.
  // strdup matches the free in MarkerPath's deleter.
  crash_marker::MarkerPath copy(strdup(bytes));
  env->ReleaseStringUTFChars(path, bytes);
  if (copy == nullptr) {
    return Throw(env, "java/lang/OutOfMemoryError", "Failed to allocate the crash marker path");
  }
  return crash_marker::InstallSignalHandler(std::move(copy)) ? JNI_TRUE : JNI_FALSE;
}

}  // extern "C"
