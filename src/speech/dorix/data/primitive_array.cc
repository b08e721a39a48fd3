/*
 * Loads an array from a stream into one heap block in which element 0 is aligned and the preceding
 * elements sit directly before it. The read skips to the aligned place, checks that the stream
 * holds enough, allocates, copies preceding and counted elements in one go, and zeroes the
 * padding. Allocation and release each work out the front room from their arguments, so both must
 * be given the same values.
 */
#include "speech/dorix/data/primitive_array.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/arithmetic.h"
#include "speech/dorix/data/log.h"

namespace speech_data {
namespace {

// How far `value` is from the next multiple. A multiple of 0 asks for no rounding.
size_t DistanceToMultiple(size_t value, size_t multiple) {
  // The outer remainder turns a full multiple into 0: with a multiple of 16, a value of 20 gives
  // 12, and 32 gives 16 % 16 = 0.
  return multiple == 0 ? 0 : (multiple - value % multiple) % multiple;
}

// What lies between the start of a block and its array.
size_t FrontBytes(size_t preceding_bytes, size_t alignment) {
  return alignment == 0 ? 0 : RoundUp(preceding_bytes, alignment);
}

bool FailToRead() {
  LogError("Failed to read in primitive array.");
  return false;
}

bool FailToSkipPadding(size_t bytes) {
  LogError("Failed to skip %zu bytes of padding", bytes);
  return false;
}

}  // namespace

void* AlignedAlloc(size_t size, size_t alignment, size_t preceding_bytes) {
  const size_t front = FrontBytes(preceding_bytes, alignment);
  // Compares by subtraction, since `front + size` could wrap around.
  if (size == 0 || size > SIZE_MAX - front) return nullptr;
  void* block = nullptr;
  // posix_memalign refuses alignments smaller than a pointer, so those are raised. The front room
  // is itself a multiple of the alignment, so the returned address stays aligned.
  if (posix_memalign(&block, std::max(alignment, sizeof(void*)), front + size) != 0) return nullptr;
  return static_cast<uint8_t*>(block) + front;
}

void AlignedFree(void** array, size_t alignment, size_t preceding_bytes) {
  if (*array == nullptr) return;
  std::free(static_cast<uint8_t*>(*array) - FrontBytes(preceding_bytes, alignment));
  *array = nullptr;
}

bool ReadPrimitiveArray(InputStream* stream, void** out, int64_t count, size_t element_size,
                        size_t alignment, size_t preceding, size_t padding) {
  *out = nullptr;
  if (count == 0) return true;
  // Without an alignment a block has no room in front.
  if (count < 0 || (alignment == 0 && preceding > 0)) return FailToRead();

  const size_t preceding_bytes = preceding * element_size;
  // It is the first counted element that must land on the alignment. At position 10, with 8
  // preceding bytes and an alignment of 16, 18 is 14 short of 32, so 14 bytes are skipped.
  const size_t gap = DistanceToMultiple(stream->Position() + preceding_bytes, alignment);
  if (!stream->Skip(gap)) {
    LogError("Failed to skip %zu bytes", gap);
    return false;
  }

  // Counted in elements, which cannot overflow as their bytes could.
  const uint64_t backed = stream->Remaining() / element_size;
  const uint64_t stored = preceding + static_cast<uint64_t>(count);
  if (stored > backed) return FailToRead();
  const size_t count_bytes = count * element_size;
  const size_t padding_bytes = DistanceToMultiple(count, padding) * element_size;
  if (padding_bytes > (backed - stored) * element_size) return FailToSkipPadding(padding_bytes);

  *out = AlignedAlloc(count_bytes + padding_bytes, alignment, preceding_bytes);
  if (*out == nullptr) {
    LogError("Failed to allocate memory for primitive array");
    return false;
  }
  auto* const array = static_cast<uint8_t*>(*out);
  if (!stream->Read(array - preceding_bytes, preceding_bytes + count_bytes)) return FailToRead();
  if (!stream->Skip(padding_bytes)) return FailToSkipPadding(padding_bytes);
  // The stream's padding was skipped and not copied, so this memory still holds whatever the
  // allocator left there.
  std::memset(array + count_bytes, 0, padding_bytes);
  return true;
}

}  // namespace speech_data
