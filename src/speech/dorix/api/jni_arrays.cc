/*
 * Gives native code access to Java byte arrays, either pinned for the length of a scope or copied
 * into aligned native memory. ScopedSamples views part of a ScopedBytes as 16-bit samples, and its
 * destruction releases the pin.
 */
#include "speech/dorix/api/jni_arrays.h"

#include <cstring>
#include <new>

#include "speech/dorix/api/jni_exceptions.h"
#include "speech/dorix/memory/alignment.h"

namespace dorix {

ScopedBytes::ScopedBytes(JNIEnv* env, jbyteArray array, Access access)
    : env_(env),
      array_(array),
      access_(access),
      data_(static_cast<uint8_t*>(env->GetPrimitiveArrayCritical(array, nullptr))) {
  // Unwinding first releases the other pinned arrays, which must precede any Java exception.
  if (data_ == nullptr) throw std::bad_alloc();
}

ScopedBytes::~ScopedBytes() {
  // The access value is the release mode: if the VM handed out a copy, kReadWrite copies it back
  // and kReadOnly drops it.
  env_->ReleasePrimitiveArrayCritical(array_, data_, static_cast<jint>(access_));
}

ScopedSamples::ScopedSamples(JNIEnv* env, jbyteArray array, jint start_byte, jint length_bytes,
                             Access access)
    : bytes_(env, array, access),
      data_(reinterpret_cast<int16_t*>(bytes_.data() + start_byte)),
      size_(length_bytes / kBytesPerSample) {}

// `consumed` must not exceed size_, or the unsigned subtraction wraps. With 320 samples and 160
// consumed, 320 bytes move to the start of the range. The ranges may overlap, hence memmove. The
// array needs kReadWrite access for the move to reach Java.
jint ScopedSamples::KeepUnconsumed(size_t consumed) const {
  const jint bytes_left = SamplesToBytes(size_ - consumed);
  if (consumed > 0) std::memmove(data_, data_ + consumed, bytes_left);
  return bytes_left;
}

bool ModelBytes::CopyFrom(JNIEnv* env, jbyteArray array) {
  const jsize length = env->GetArrayLength(array);
  void* block = nullptr;
  // The return code is tested, not the pointer, because an empty array may validly yield null.
  if (posix_memalign(&block, kDefaultAlignment, length) != 0) {
    JniThrowOutOfMemoryError(env, "Failed to allocate internal data buffer");
    return false;
  }
  data_.reset(static_cast<uint8_t*>(block));
  size_ = length;
  env->GetByteArrayRegion(array, 0, length, static_cast<jbyte*>(block));
  return true;
}

}  // namespace dorix
