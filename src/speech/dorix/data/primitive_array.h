// Arrays of plain values, aligned for vector code both in the stream and in memory.

#pragma once

#include <cstddef>
#include <cstdint>

#include "speech/dorix/data/input_stream.h"

namespace speech_data {

// Returns `size` bytes at a multiple of `alignment` (a power of two, or 0), with room for
// `preceding_bytes` before them. Null when the size is 0 or the memory cannot be had.
void* AlignedAlloc(size_t size, size_t alignment, size_t preceding_bytes);

// Frees `*array`, if it is not null, and clears it. The other arguments are as they were when it
// was allocated.
void AlignedFree(void** array, size_t alignment, size_t preceding_bytes);

// Reads `count` elements into a new block, or stores null for a count of 0. In the stream as in
// memory, the first element is aligned, `preceding` elements come before it, and the count is
// rounded up to a multiple of `padding`; in memory the padding is zeros.
//
// The count may be anything: one that the stream cannot back fails before memory is taken. `*out`
// is the caller's to free, also after a failure.
bool ReadPrimitiveArray(InputStream* stream, void** out, int64_t count, size_t element_size,
                        size_t alignment, size_t preceding, size_t padding);

}  // namespace speech_data
