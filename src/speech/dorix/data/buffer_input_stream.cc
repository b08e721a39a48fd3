/*
 * Serves bytes from memory that it does not own. Read and Skip share `position_` and first compare
 * the count with what remains, so a request that is too long logs an error and leaves the position
 * alone.
 */
#include "speech/dorix/data/buffer_input_stream.h"

#include <algorithm>

#include "speech/dorix/data/log.h"

namespace speech_data {

BufferInputStream::BufferInputStream(const void* data, size_t size)
    : data_(static_cast<const uint8_t*>(data)), size_(data != nullptr ? size : 0) {
  if (data == nullptr) LogError("Buffer pointer is NULL.");
}

bool BufferInputStream::Read(void* destination, size_t count) {
  if (count > Remaining()) {
    LogError("Tried to read more data than was provided in buffer.");
    return false;
  }
  std::copy_n(data_ + position_, count, static_cast<uint8_t*>(destination));
  position_ += count;
  return true;
}

bool BufferInputStream::Skip(size_t count) {
  if (count > Remaining()) {
    LogError("Tried to ignore more data than was provided in buffer.");
    return false;
  }
  position_ += count;
  return true;
}

}  // namespace speech_data
