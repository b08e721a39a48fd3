// The arrays of plain values in a network description.

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "speech/dorix/data/input_stream.h"

namespace qev {

// An owned block of bytes, 16-byte aligned and null when empty.
class AlignedBytes {
 public:
  size_t byte_size() const { return block_ == nullptr ? 0 : byte_size_; }
  bool empty() const { return block_ == nullptr; }

  // Both drop the old contents. Allocate leaves the new ones undefined, and logs nothing.
  [[nodiscard]] bool Allocate(size_t byte_size);
  [[nodiscard]] bool Read(speech_data::InputStream* stream, int64_t count, size_t element_size);

  void* bytes() { return block_.get(); }
  const void* bytes() const { return block_.get(); }

 private:
  struct Free {
    void operator()(void* block) const;
  };

  std::unique_ptr<void, Free> block_;
  size_t byte_size_ = 0;
};

// It has no size() on purpose: a repeated field can leave an array longer than its record's count,
// and the count is what holds.
template <typename T>
class PrimitiveArray : public AlignedBytes {
 public:
  T* data() { return static_cast<T*>(bytes()); }
  const T* data() const { return static_cast<const T*>(bytes()); }
  T& operator[](size_t index) { return data()[index]; }
  const T& operator[](size_t index) const { return data()[index]; }
};

}  // namespace qev
