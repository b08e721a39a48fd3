// The arrays of plain values in a network description.

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/cost_limits.h"
#include "speech/dorix/data/input_stream.h"

namespace qev {

// The memory that the records of one description may take, as their readers count it: their fields,
// and every array that the description keeps, read from the stream or made by the upgrader. A model
// may embed three descriptions. The limit also bounds the time that reading one takes.
inline constexpr int64_t kMaxRecordBytes = kMaxObjectBytes / 4;

// Adds a block of `count` elements to `tally`, what one description's records take so far, unless
// that passes kMaxRecordBytes: then it logs why and fails, and the block must not be taken. A
// negative count or an empty element adds nothing, as no memory is taken for it.
[[nodiscard]] bool ChargeBlock(int64_t count, size_t element_size, int64_t* tally);

// An owned block of bytes, 16-byte aligned and null when empty.
class AlignedBytes {
 public:
  size_t byte_size() const { return block_ == nullptr ? 0 : byte_size_; }
  bool empty() const { return block_ == nullptr; }

  // Both drop the old contents, and charge the new block to a description's tally before they take
  // it: Allocate to `tally`, Read to the stream's. Allocate leaves the new contents undefined, and
  // logs only a refused charge.
  [[nodiscard]] bool Allocate(int64_t count, size_t element_size, int64_t* tally);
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
