#pragma once

#include <cstddef>
#include <cstdint>

namespace speech_data {

// A source of bytes of known length, read front to back by one thread.
class InputStream {
 public:
  // What Peek gives when no byte is left.
  static constexpr uint8_t kEndOfStream = 0xFF;

  virtual ~InputStream() = default;

  // Read and Skip fail, and consume nothing, when fewer than `count` bytes remain.
  virtual bool Read(void* destination, size_t count) = 0;
  virtual bool Skip(size_t count) = 0;

  // The next byte, which is not consumed.
  virtual uint8_t Peek() = 0;

  // The bytes consumed so far, and those still to come.
  virtual size_t Position() const = 0;
  virtual size_t Remaining() const = 0;

  // A byte or two can stand for a large record, so its readers keep here a tally of the memory that
  // the records read so far may have taken, the copies that they keep of the stream's bytes
  // included.
  int64_t record_bytes = 0;
};

}  // namespace speech_data
