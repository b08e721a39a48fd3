/*
 * Exercises a memory arena in two forms, one over a caller's buffer and one over the heap. The
 * tests follow the addresses it hands out, the bytes it counts as used, the requests it refuses
 * and the release of its blocks.
 */
#include "speech/dorix/memory/memory_arena.h"

#include <gmock/gmock.h>

#include <cstring>

#include "base/cost_limits.h"
#include "support/allocation_probe.h"
#include "support/log_capture.h"

namespace dorix {
namespace {

uintptr_t Address(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

TEST(MemoryArena, FixedAlignsOnTheAddressAndStopsAtItsEnd) {
  alignas(16) uint8_t memory[48];
  MemoryArena arena = MemoryArenaFromBuffer(memory + 8, 40);
  // The buffer starts 8 bytes past a multiple of 16, so 8 bytes of padding and 10 of data make 18
  // used.
  EXPECT_EQ(MemoryArenaAlloc(&arena, 16, 10, false), memory + 16);
  EXPECT_EQ(arena.used, 18U);

  const test::LogCapture log;
  // The next free byte is memory + 26. Six bytes of padding and 17 of data need 23 of the 22 left,
  // while the 16 bytes asked for below fit exactly.
  EXPECT_EQ(MemoryArenaAlloc(&arena, 16, 17, false), nullptr);
  EXPECT_EQ(log.text(), "out of memory! size=17 align_size=16 avail=22 need=23\n");
  // Adding padding to SIZE_MAX must not wrap round to a small number that seems to fit.
  EXPECT_EQ(MemoryArenaAlloc(&arena, 16, SIZE_MAX, false), nullptr);
  EXPECT_EQ(MemoryArenaAlloc(&arena, 16, 16, false), memory + 32);
  EXPECT_EQ(MemoryArenaAlloc(&arena, 1, 0, false), nullptr);

  MemoryArenaRelease(&arena);
  EXPECT_EQ(Address(MemoryArenaAlloc(&arena, 3, 1, false)) % 3, 0U);
}

TEST(MemoryArena, ArraysAreClearedWithRoomBeforeAndAfter) {
  alignas(16) uint8_t memory[32];
  std::memset(memory, 0xAA, sizeof(memory));
  MemoryArena arena = MemoryArenaFromBuffer(memory, sizeof(memory));
  int16_t* array = nullptr;
  ASSERT_TRUE(MemoryArenaAllocArray(5, &array, &arena, {3, 8}));
  // In int16_t elements, the 3 in front round up to 8, which is 16 bytes, and the 5 of the array
  // round up to 8 as well. Together they fill the 32 bytes, all of them cleared.
  EXPECT_EQ(Address(array), Address(memory + 16));
  EXPECT_THAT(memory, ::testing::Each(0));

  // An empty array succeeds with a null pointer before its alignment of 3 is looked at; with one
  // element the same alignment ends the process.
  EXPECT_TRUE(MemoryArenaAllocArray(0, &array, &arena, {0, 3}));
  EXPECT_EQ(array, nullptr);
  EXPECT_DEATH(MemoryArenaAllocArray(1, &array, &arena, {0, 3}),
               "Padding/Alignment 3 value should be a power of 2.");
}

TEST(MemoryArena, HeapRefusesMoreThanAnObjectMayTakeWithoutTakingIt) {
  MemoryArena arena = MemoryArenaNewHeap();
  int32_t* array = nullptr;
  ASSERT_TRUE(MemoryArenaAllocArray(1000, &array, &arena));
  // The first count would bring the data to exactly kMaxObjectBytes, so what the arena adds for
  // its blocks tips it over. The second overflows 64 bits once multiplied by 4, and the third is
  // negative.
  for (const int64_t count : {kMaxObjectBytes / 4 - 1000, int64_t{1} << 62, int64_t{-1}}) {
    const auto refuse = [&] { EXPECT_FALSE(MemoryArenaAllocArray(count, &array, &arena)); };
    EXPECT_EQ(test::MeasureHeapUse(refuse).allocations, 0) << count;
  }
}

TEST(MemoryArena, HeapAlignsAndReleasesEveryBlock) {
  test::ExpectCleanAllocationFailures([] {
    // Nothing is released by hand, so the blocks must go when the arena leaves its scope, also
    // when a failed allocation ends the loop early.
    MemoryArena arena = MemoryArenaNewHeap();
    for (size_t alignment = 1; alignment <= 64; ++alignment) {
      void* const block = MemoryArenaAlloc(&arena, alignment, 5, alignment % 2 == 0);
      if (block == nullptr) return false;
      EXPECT_EQ(Address(block) % alignment, 0U);
      std::memset(block, 1, 5);
    }
    return true;
  });
}

}  // namespace
}  // namespace dorix
