/*
 * Hands out memory either by bumping an offset through a caller's buffer or as separate heap
 * blocks chained into a list. Both ways share `used`, which heap arenas check against a limit
 * together with the block heads. Arrays go through the same allocator, except in a trial, which
 * only counts them. Release runs the attached callbacks, then frees the blocks and resets the
 * counts.
 */
#include "speech/dorix/memory/memory_arena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/arithmetic.h"
#include "base/cost_limits.h"
#include "speech/dorix/memory/log.h"

namespace dorix {

// The head of a heap block; the caller's bytes follow it.
struct alignas(kDefaultAlignment) MemoryArena::Block {
  Block* next;
};

// Lives in the arena's own memory, so it stays valid only until the blocks are freed.
struct MemoryArena::Attachment {
  void (*release)(void* owner);
  void* owner;
  Attachment* next;
};

namespace {

// malloc aligns for max_align_t, so a block's head, and the bytes right after it, fall on
// kDefaultAlignment.
static_assert(alignof(std::max_align_t) % kDefaultAlignment == 0);

constexpr auto kHeapLimit = static_cast<size_t>(kMaxObjectBytes);

void* AllocFixed(MemoryArena* arena, size_t alignment, size_t size, bool zero) {
  uint8_t* const next = arena->buffer + arena->used;
  // Aligns the real address, not the offset, since the caller's buffer may start anywhere.
  const size_t pad = PaddingTo(reinterpret_cast<uintptr_t>(next), alignment);
  const size_t avail = arena->size - arena->used;
  if (avail == 0 || pad > avail || size > avail - pad) {
    LogError("out of memory! size=%zu align_size=%zu avail=%zu need=%zu\n", size, alignment, avail,
             pad + size);
    return nullptr;
  }
  arena->used += pad + size;
  if (zero) std::memset(next + pad, 0, size);
  return next + pad;
}

bool HasRoomForBlock(const MemoryArena* arena, size_t size) {
  // The heads count too, or a great many tiny blocks would cost far more than the limit.
  const size_t heads = (arena->num_blocks + 1) * sizeof(MemoryArena::Block);
  // With a head of 16 bytes, a block of 1 byte weighs 17 against the limit.
  return size <= kHeapLimit && arena->used + heads + size <= kHeapLimit;
}

void CountBlock(MemoryArena* arena, size_t size) {
  arena->num_blocks += 1;
  arena->used += size;
}

void* AllocHeap(MemoryArena* arena, size_t alignment, size_t size, bool zero) {
  if (alignment > kHeapLimit || !HasRoomForBlock(arena, size)) return nullptr;
  // An alignment that divides 16 is already met after the head. One of 64 needs up to 63 more
  // bytes to slide the start forward.
  const size_t slack = kDefaultAlignment % alignment == 0 ? 0 : alignment - 1;
  const size_t total = sizeof(MemoryArena::Block) + slack + size;
  // calloc leaves the pages of a large block untouched until they are used.
  void* const memory = zero ? std::calloc(1, total) : std::malloc(total);
  if (memory == nullptr) return nullptr;

  arena->blocks = new (memory) MemoryArena::Block{arena->blocks};
  CountBlock(arena, size);
  uint8_t* const bytes = static_cast<uint8_t*>(memory) + sizeof(MemoryArena::Block);
  return bytes + PaddingTo(reinterpret_cast<uintptr_t>(bytes), alignment);
}

}  // namespace

MemoryArena::~MemoryArena() { MemoryArenaRelease(this); }

void* MemoryArenaAlloc(MemoryArena* arena, size_t alignment, size_t size, bool zero) {
  if (alignment == 0) return nullptr;
  return arena->mode == kMemoryArenaFixed ? AllocFixed(arena, alignment, size, zero)
                                          : AllocHeap(arena, alignment, size, zero);
}

bool MemoryArenaAttach(MemoryArena* arena, size_t bytes, void (*release)(void* owner),
                       void* owner) {
  // The node is allocated before anything is linked, so on failure `release` will not be called
  // and the owner stays with the caller.
  auto* const attachment = MemoryArenaNew<MemoryArena::Attachment>(nullptr, arena);
  if (attachment == nullptr) return false;
  if (arena->mode != kMemoryArenaFixed) {
    if (bytes > kHeapLimit - arena->used) return false;
    arena->used += bytes;
  }
  *attachment = {release, owner, arena->attachments};
  arena->attachments = attachment;
  return true;
}

size_t MemoryArenaRoom(const MemoryArena* arena) {
  return arena->mode == kMemoryArenaFixed ? kHeapLimit
                                          : kHeapLimit - std::min(arena->used, kHeapLimit);
}

void MemoryArenaRelease(MemoryArena* arena) {
  // Callbacks must run before the blocks go, because the nodes lie in those blocks. The newest
  // attachment is released first.
  while (const MemoryArena::Attachment* const attachment = arena->attachments) {
    arena->attachments = attachment->next;
    attachment->release(attachment->owner);
  }
  while (MemoryArena::Block* const block = arena->blocks) {
    arena->blocks = block->next;
    std::free(block);
  }
  arena->num_blocks = 0;
  // A fixed arena starts again at the front of its buffer, so later allocations overwrite earlier
  // ones.
  arena->used = 0;
}

bool MemoryArenaAllocArray(size_t preceding, int64_t count, uint16_t padding, size_t alignment,
                           size_t element_size, void** out, MemoryArena* arena) {
  *out = nullptr;
  if (count == 0) return true;
  CheckPowerOfTwo(padding);
  // Within these bounds no size below can overflow.
  if (count < 0 || count > kMaxObjectBytes || preceding > kHeapLimit || alignment == 0) {
    return false;
  }

  // Rounding the head keeps the first counted element aligned: 3 preceding elements of 2 bytes
  // take 16 bytes at alignment 16, and sit at the end of them.
  const size_t head = RoundUp(preceding * element_size, alignment);
  const size_t body = RoundUp<size_t>(count, padding) * element_size;
  // Succeeds with `*out` still null, after the same limit check and count that a heap block would
  // get.
  if (IsTrial(arena)) {
    if (!HasRoomForBlock(arena, head + body)) return false;
    CountBlock(arena, head + body);
    return true;
  }
  auto* const block = static_cast<uint8_t*>(MemoryArenaAlloc(arena, alignment, head + body, true));
  if (block == nullptr) return false;
  *out = block + head;
  return true;
}

}  // namespace dorix
