// The memory of one native object. Every structure of the speech core is carved out of an arena and
// is released with it, never on its own; so a builder that fails just returns null.

#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "speech/dorix/memory/alignment.h"

namespace dorix {

enum MemoryArenaMode : uint32_t {
  kMemoryArenaFixed = 0,  // Bumps through the caller's memory.
  kMemoryArenaHeap = 1,   // Takes each block from the heap, up to kMaxObjectBytes in all.
  kMemoryArenaTrial = 2,  // The same, but only counts its arrays. See FitsOneObject.
};

// An empty heap arena, unless it is made by MemoryArenaFromBuffer. Its destructor releases it.
struct MemoryArena {
  MemoryArena() = default;
  MemoryArena(void* memory, size_t capacity)
      : mode(kMemoryArenaFixed), buffer(static_cast<uint8_t*>(memory)), size(capacity) {}
  MemoryArena(const MemoryArena&) = delete;
  MemoryArena& operator=(const MemoryArena&) = delete;
  ~MemoryArena();

  struct Block;
  struct Attachment;

  MemoryArenaMode mode = kMemoryArenaHeap;
  uint8_t* buffer = nullptr;
  size_t size = 0;
  size_t used = 0;          // Fixed: the offset of the next free byte. Heap: the bytes handed out.
  Block* blocks = nullptr;  // Heap: a list of every block, newest first.
  size_t num_blocks = 0;
  Attachment* attachments = nullptr;  // Newest first.
};

inline MemoryArena MemoryArenaFromBuffer(void* buffer, size_t size) { return {buffer, size}; }
inline MemoryArena MemoryArenaNewHeap() { return {}; }

// Returns `size` bytes, cleared if `zero`, or null when the arena cannot give them.
void* MemoryArenaAlloc(MemoryArena* arena, size_t alignment, size_t size, bool zero);

// Makes the arena answer for what `owner` holds outside it: `bytes` count towards a heap arena's
// limit, and releasing the arena first calls `release(owner)`. Call this before taking the memory.
bool MemoryArenaAttach(MemoryArena* arena, size_t bytes, void (*release)(void* owner), void* owner);

// What MemoryArenaAttach could still count towards a heap arena's limit. A fixed arena counts none
// of it, so for that the whole limit.
size_t MemoryArenaRoom(const MemoryArena* arena);

// Gives back everything that the arena handed out or answers for.
void MemoryArenaRelease(MemoryArena* arena);

// Stores a cleared array in `out`, or null for a count of 0. It has room for `preceding` elements
// before the first, and its count is rounded up to `padding`, a power of two. Fails when the count
// is negative or the arena is exhausted.
bool MemoryArenaAllocArray(size_t preceding, int64_t count, uint16_t padding, size_t alignment,
                           size_t element_size, void** out, MemoryArena* arena);

struct ArrayLayout {
  size_t preceding = 0;
  uint16_t padding = 1;
};

// The same for elements of type T, which start as all-zero bytes whatever their initialisers say.
template <typename T>
bool MemoryArenaAllocArray(int64_t count, T** out, MemoryArena* arena, ArrayLayout layout = {}) {
  static_assert(std::is_trivially_destructible_v<T>);
  void* array = nullptr;
  // NOLINTNEXTLINE(bugprone-sizeof-expression): T may well be a pointer.
  const size_t element_size = sizeof(T);
  const bool ok = MemoryArenaAllocArray(layout.preceding, count, layout.padding, kDefaultAlignment,
                                        element_size, &array, arena);
  *out = static_cast<T*>(array);
  return ok;
}

// The first step of every allocating function: a fresh T in `out`, or in the arena when `out` is
// null. Returns null when the arena is exhausted.
template <typename T>
T* MemoryArenaNew(T* out, MemoryArena* arena) {
  static_assert(std::is_trivially_destructible_v<T>);
  void* memory =
      out != nullptr ? out : MemoryArenaAlloc(arena, kDefaultAlignment, sizeof(T), false);
  return memory != nullptr ? new (memory) T() : nullptr;
}

// A cleared array whose elements get allocations of their own, and so must exist even in a trial.
template <typename T>
bool MemoryArenaNewArray(uint32_t count, T** out, MemoryArena* arena) {
  static_assert(std::is_trivially_destructible_v<T>);
  // NOLINTNEXTLINE(bugprone-sizeof-expression): T may well be a pointer.
  *out = static_cast<T*>(MemoryArenaAlloc(arena, kDefaultAlignment, count * sizeof(T), true));
  return *out != nullptr;
}

inline bool IsTrial(const MemoryArena* arena) { return arena->mode == kMemoryArenaTrial; }

// Whether what `alloc(arena)` builds would fit in one object, together with what `beside` holds.
// This lets a Data refuse a State that is too large, by the State's own allocating code and without
// taking the memory: in the trial MemoryArenaAllocArray gives null, so that code must not write to
// its arrays while IsTrial.
template <typename Alloc>
bool FitsOneObject(Alloc alloc, const MemoryArena& beside = {}) {
  MemoryArena trial;
  trial.mode = kMemoryArenaTrial;
  trial.used = beside.used;
  trial.num_blocks = beside.num_blocks;
  return alloc(&trial) != nullptr;
}

}  // namespace dorix
