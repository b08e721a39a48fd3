// The native of NativeProbe. It watches the heap as the C++ tests do, and the VM through a function
// table of its own, which the calling thread uses for the length of a measurement.

#include <jni.h>

#include <iterator>

#include "speech/dorix/api/jni_records.h"
#include "support/allocation_probe.h"

namespace {

using Functions = JNINativeInterface_;

// This is global because the functions put in the table are lambdas without captures, which have
// nowhere else to keep state. Requests count from 0, so a negative failing_request refuses none.
struct Watch {
  const Functions* real;
  jint failing_request;
  jint requests;
  jint live_references;
} watch;

enum class Failure { kSilent, kThrows };

// Compares the count from before this request: with failing_request 2, the third request is
// refused. The count then moves on, so later requests succeed again.
bool Refuses(JNIEnv* env, Failure failure) {
  if (watch.requests++ != watch.failing_request) return false;
  if (failure == Failure::kThrows) {
    // FindClass goes through the real table, as the watched one would count the probe's own lookup
    // as a request.
    env->ThrowNew(watch.real->FindClass(env, "java/lang/InternalError"), "refused by the probe");
  }
  return true;
}

// The member pointer is a template argument, so the lambda can use it without a capture and still
// convert to the plain function pointer that the table holds.
template <auto Function>
void MakeRefusable(Functions* table) {
  table->*Function = [](JNIEnv* env, auto... arguments) {
    return Refuses(env, Failure::kThrows) ? nullptr : (watch.real->*Function)(env, arguments...);
  };
}

Functions WatchedFunctions() {
  Functions table = *watch.real;
  MakeRefusable<&Functions::FindClass>(&table);
  MakeRefusable<&Functions::GetFieldID>(&table);
  MakeRefusable<&Functions::GetMethodID>(&table);
  // The variadic NewObject of the C++ JNIEnv forwards to NewObjectV, so this entry catches those
  // calls.
  MakeRefusable<&Functions::NewObjectV>(&table);
  MakeRefusable<&Functions::NewObjectArray>(&table);
  MakeRefusable<&Functions::NewByteArray>(&table);
  MakeRefusable<&Functions::NewFloatArray>(&table);
  MakeRefusable<&Functions::NewStringUTF>(&table);
  table.GetPrimitiveArrayCritical = [](JNIEnv* env, jarray array, jboolean* is_copy) {
    return Refuses(env, Failure::kSilent)
               ? nullptr
               : watch.real->GetPrimitiveArrayCritical(env, array, is_copy);
  };
  table.NewGlobalRef = [](JNIEnv* env, jobject object) -> jobject {
    if (Refuses(env, Failure::kSilent)) return nullptr;
    // Counted only once the request has not been refused, so a refusal does not look like a leaked
    // reference.
    ++watch.live_references;
    return watch.real->NewGlobalRef(env, object);
  };
  table.DeleteGlobalRef = [](JNIEnv* env, jobject reference) {
    --watch.live_references;
    watch.real->DeleteGlobalRef(env, reference);
  };
  return table;
}

}  // namespace

DORIX_NATIVE(jthrowable, NativeProbe, nativeMeasure)
(JNIEnv* env, jclass, jobject action, jint failing_allocation, jint failing_request,
 jintArray counts) {
  // Looked up before the table is swapped, so that it is neither counted nor refused.
  jmethodID run = env->GetMethodID(env->GetObjectClass(action), "run", "()V");
  watch = {env->functions, failing_request, 0, 0};
  const Functions table = WatchedFunctions();
  // A JNIEnv belongs to one thread, so other threads keep their tables. This table is a local
  // variable, so the real one must be back before the function returns.
  env->functions = &table;
  const test::HeapUse use =
      test::MeasureHeapUse([&] { env->CallVoidMethod(action, run); }, failing_allocation);
  env->functions = watch.real;

  // A pending exception has to be cleared before SetIntArrayRegion may be called. The action's
  // exception is returned as a value, not thrown.
  jthrowable thrown = env->ExceptionOccurred();
  env->ExceptionClear();
  const jint values[] = {static_cast<jint>(use.allocations), watch.requests,
                         static_cast<jint>(use.leaked_blocks), watch.live_references};
  env->SetIntArrayRegion(counts, 0, std::size(values), values);
  return thrown;
}
