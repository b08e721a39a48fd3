// Each Java object with natives owns one native record, and holds its address as a `long` handle;
// 0 means that there is none. Nothing here can tell a freed record from a live one, nor takes a
// lock: the Java classes see to both.

#pragma once

#include <jni.h>

#include <memory>
#include <new>

#include "speech/dorix/api/jni_exceptions.h"

// Declares a native under the name by which the VM binds it.
#define DORIX_NATIVE(Result, Class, method) \
  extern "C" JNIEXPORT Result JNICALL Java_com_velnor_speech_dorix_##Class##_##method

namespace dorix {

// What a handle of 0 throws. A record type has one, as its kClosed.
struct ClosedError {
  JniThrow raise;
  const char* message;
};

// Owns an object of the speech core, which `Free` releases.
template <auto Free>
struct FreeWith {
  template <typename T>
  void operator()(T* object) const {
    Free(object);
  }
};
template <typename T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

template <typename Record>
Record* FromHandle(jlong handle) {
  return reinterpret_cast<Record*>(handle);
}

// The heart of a nativeNew: makes an empty record, or throws OutOfMemoryError with `message`, and
// has `build` fill it. When that returns false, having thrown, all that it made is freed again.
template <typename Record, typename Build>
jlong NewRecord(JNIEnv* env, const char* message, Build build) {
  return GuardAllocations(env, [&]() -> jlong {
    std::unique_ptr<Record> record(OrOutOfMemory(env, new (std::nothrow) Record(), message));
    return record != nullptr && build(*record) ? reinterpret_cast<jlong>(record.release()) : 0;
  });
}

// The heart of every later native: runs `body` on the record behind `handle`.
template <typename Record, typename Body>
auto WithRecord(JNIEnv* env, jlong handle, Body body, ClosedError closed = Record::kClosed) {
  const auto run = [&] { return body(*FromHandle<Record>(handle)); };
  if (!Require(env, handle != 0, closed.raise, closed.message)) return decltype(run())();
  return GuardAllocations(env, run);
}

// The whole of a nativeClose.
template <typename Record>
void DeleteRecord(jlong handle) {
  delete FromHandle<Record>(handle);
}

}  // namespace dorix
