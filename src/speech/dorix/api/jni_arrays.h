// Reaches the contents of Java byte arrays.
//
// Arrays are pinned rather than taken with GetByteArrayElements, which on a desktop VM copies all
// of an array however little of it is used. The price is that no other JNI call may be made while
// one is pinned: keep a ScopedBytes or ScopedSamples to the narrow scope of the core's call.

#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

namespace dorix {

inline constexpr jint kBytesPerSample = sizeof(int16_t);

// For a count of samples that lie in a Java array, or would fit in one.
inline jint SamplesToBytes(size_t samples) { return static_cast<jint>(samples * kBytesPerSample); }

// Whether a Java int can count the bytes of `samples` on each of `channels`, at least 1.
constexpr bool FitsJavaByteCount(uint64_t samples, jint channels = 1) {
  constexpr uint64_t kMaxBytes = std::numeric_limits<jint>::max();
  return samples <= kMaxBytes / kBytesPerSample / static_cast<uint64_t>(channels);
}

enum class Access : jint { kReadOnly = JNI_ABORT, kReadWrite = 0 };

// A whole array. Throws std::bad_alloc when the VM cannot provide it.
class ScopedBytes {
 public:
  ScopedBytes(JNIEnv* env, jbyteArray array, Access access);
  ScopedBytes(const ScopedBytes&) = delete;
  ScopedBytes& operator=(const ScopedBytes&) = delete;
  ~ScopedBytes();

  uint8_t* data() const { return data_; }

 private:
  JNIEnv* env_;
  jbyteArray array_;
  Access access_;
  uint8_t* data_;
};

// The samples in a range that the caller has checked: even, and inside the array.
class ScopedSamples {
 public:
  ScopedSamples(JNIEnv* env, jbyteArray array, jint start_byte, jint length_bytes, Access access);

  int16_t* data() const { return data_; }
  size_t size() const { return size_; }

  // Moves what follows the first `consumed` samples to the front, and returns its size in bytes.
  jint KeepUnconsumed(size_t consumed) const;

 private:
  ScopedBytes bytes_;
  int16_t* data_;
  size_t size_;
};

// A native copy of a model file, aligned as the records that point into it need.
class ModelBytes {
 public:
  // Returns false after throwing OutOfMemoryError.
  bool CopyFrom(JNIEnv* env, jbyteArray array);

  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<uint8_t, void (*)(void*)> data_{nullptr, std::free};
  size_t size_ = 0;
};

}  // namespace dorix
