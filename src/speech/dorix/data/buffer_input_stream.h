#pragma once

#include <cstddef>
#include <cstdint>

#include "speech/dorix/data/input_stream.h"

namespace speech_data {

// A stream over the caller's memory, which must outlive it.
class BufferInputStream final : public InputStream {
 public:
  // Null data gives an empty stream.
  BufferInputStream(const void* data, size_t size);

  bool Read(void* destination, size_t count) override;
  bool Skip(size_t count) override;
  uint8_t Peek() override { return Remaining() > 0 ? data_[position_] : kEndOfStream; }
  size_t Position() const override { return position_; }
  size_t Remaining() const override { return size_ - position_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

}  // namespace speech_data
