/*
 * Moves a position through a byte range, padding for alignment on the way; an append is a
 * reservation followed by a copy.
 */
#include "speech/dorix/memory/byte_buffer.h"

#include <cstring>

#include "speech/dorix/memory/alignment.h"
#include "speech/dorix/memory/log.h"

namespace dorix {

void* ByteBufferReserve(size_t size, uint16_t alignment, bool zero, ByteBuffer* buffer) {
  CheckPowerOfTwo(alignment);
  const size_t pad = PaddingTo(buffer->pos, alignment);
  const size_t avail = buffer->size - buffer->pos;
  // Testing the padding first keeps `avail - pad` from wrapping. At position 5 an alignment of 4
  // needs 3 bytes of padding.
  if (avail == 0 || pad > avail || size > avail - pad) {
    LogError("out of memory! size=%zu alignment=%zu avail=%zu need=%zu\n", size, size_t{alignment},
             avail, pad + size);
    return nullptr;
  }
  uint8_t* const start = buffer->data + buffer->pos;
  // The padding is cleared even without `zero`, so stale bytes never stay between records.
  std::memset(start, 0, zero ? pad + size : pad);
  buffer->pos += pad + size;
  return start + pad;
}

bool ByteBufferAppend(const void* source, size_t size, uint16_t alignment, ByteBuffer* buffer) {
  if (size == 0) return true;
  void* const destination = ByteBufferReserve(size, alignment, false, buffer);
  if (destination == nullptr) return false;
  std::memcpy(destination, source, size);
  return true;
}

}  // namespace dorix
