/*
 * Counts heap allocations through the linker's wrappers and replaced operators new and delete, and
 * can make a chosen one fail. Allocations pass through Track, which numbers them and returns null
 * for the one whose number is in failing_allocation. MeasureHeapUse sets that number and reports
 * the change in the counters over one action. ExpectCleanAllocationFailures repeats an action,
 * failing its allocations one by one. The counters are global, so other threads' allocations count
 * as well.
 */
#include "support/allocation_probe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

namespace {

constexpr int64_t kNever = -1;

std::atomic<int64_t> allocations{0};
std::atomic<int64_t> bytes{0};
std::atomic<int64_t> live_blocks{0};
// Counted from the start of the process, not of the measured action.
std::atomic<int64_t> failing_allocation{kNever};

// Relaxed, so that counting hides no race from the thread sanitizer.
int64_t Add(std::atomic<int64_t>& counter, int64_t amount) {
  // Returns the value before the addition, which Track uses as the allocation's index.
  return counter.fetch_add(amount, std::memory_order_relaxed);
}

template <typename Allocate>
void* Track(size_t size, Allocate allocate) {
  // A refused allocation still takes an index, but adds nothing to bytes or live_blocks.
  if (Add(allocations, 1) == failing_allocation.load(std::memory_order_relaxed)) return nullptr;
  Add(bytes, size);
  void* const block = allocate();
  if (block != nullptr) Add(live_blocks, 1);
  return block;
}

void* OrThrow(void* block) { return block != nullptr ? block : throw std::bad_alloc(); }

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier): the linker's --wrap dictates these names.
extern "C" {

void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
int __real_posix_memalign(void** block, size_t alignment, size_t size);
void __real_free(void* block);

void* __wrap_malloc(size_t size) {
  return Track(size, [=] { return __real_malloc(size); });
}

void* __wrap_calloc(size_t count, size_t size) {
  return Track(count * size, [=] { return __real_calloc(count, size); });
}

void* __wrap_realloc(void* block, size_t size) {
  void* const moved = Track(size, [=] { return __real_realloc(block, size); });
  // Track has counted the result as a new block, so the old one is taken off. If realloc fails,
  // the old block is still allocated and stays counted.
  if (block != nullptr && moved != nullptr) Add(live_blocks, -1);
  return moved;
}

int __wrap_posix_memalign(void** block, size_t alignment, size_t size) {
  const auto allocate = [=] {
    // Turns the error code into the null that Track expects of a failed allocation.
    return __real_posix_memalign(block, alignment, size) == 0 ? *block : nullptr;
  };
  return Track(size, allocate) != nullptr ? 0 : ENOMEM;
}

void __wrap_free(void* block) {
  if (block != nullptr) Add(live_blocks, -1);
  __real_free(block);
}

}  // extern "C"
// NOLINTEND(bugprone-reserved-identifier)

// Every form is replaced, as a sanitizer would otherwise supply the others.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return __wrap_malloc(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return __wrap_malloc(size); }
// These forms all allocate through __wrap_malloc, so the deletes can all end in __wrap_free.
void* operator new(size_t size) { return OrThrow(__wrap_malloc(size)); }
void* operator new[](size_t size) { return OrThrow(__wrap_malloc(size)); }
void operator delete(void* block) noexcept { __wrap_free(block); }
void operator delete[](void* block) noexcept { __wrap_free(block); }
void operator delete(void* block, size_t) noexcept { __wrap_free(block); }
void operator delete[](void* block, size_t) noexcept { __wrap_free(block); }

namespace test {

HeapUse MeasureHeapUse(const std::function<void()>& action, int64_t failing) {
  // Here leaked_blocks holds the number of live blocks at the start.
  const HeapUse before{allocations, bytes, live_blocks};
  // With 500 allocations already made, a failing index of 2 becomes 502.
  failing_allocation = failing < 0 ? kNever : before.allocations + failing;
  action();
  failing_allocation = kNever;
  return {allocations - before.allocations, bytes - before.bytes,
          live_blocks - before.leaked_blocks};
}

void ExpectCleanAllocationFailures(const std::function<bool()>& create_and_destroy) {
  // The first run also fills whatever is set up once for the process.
  ASSERT_TRUE(create_and_destroy());
  // Counted on the second run, so one-time set-up is left out. The later runs must allocate in the
  // same order for an index to mean the same allocation.
  const int64_t count = MeasureHeapUse([&] { create_and_destroy(); }).allocations;
  ASSERT_GT(count, 0);

  for (int64_t index = 0; index < count; ++index) {
    bool created = false;
    const auto attempt = [&] {
      // Caught inside the measured action, so that MeasureHeapUse goes on to clear the failing
      // index.
      try {
        created = create_and_destroy();
      } catch (const std::bad_alloc&) {
        created = false;
      }
    };
    const HeapUse use = MeasureHeapUse(attempt, index);
    EXPECT_FALSE(created) << "allocation " << index << " of " << count << " failed unnoticed";
    EXPECT_EQ(use.leaked_blocks, 0) << "after allocation " << index << " of " << count << " failed";
  }
}

}  // namespace test
