// A byte range with a position, which records are read from and written to.

#pragma once

#include <cstddef>
#include <cstdint>

namespace dorix {

// Alignment within a buffer counts from `data`, not from address 0.
struct ByteBuffer {
  uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
};

// A buffer over bytes that will only be read.
inline ByteBuffer ByteBufferForReading(const void* data, size_t size) {
  return {static_cast<uint8_t*>(const_cast<void*>(data)), size, 0};
}

// Pads the position with zeros to `alignment`, a power of two, and steps over `size` bytes. Returns
// those, cleared if `zero`; or null, with the buffer unchanged, when they do not fit.
void* ByteBufferReserve(size_t size, uint16_t alignment, bool zero, ByteBuffer* buffer);

// Pads likewise and copies `size` bytes in. Appending nothing always succeeds and pads nothing.
bool ByteBufferAppend(const void* source, size_t size, uint16_t alignment, ByteBuffer* buffer);

}  // namespace dorix
