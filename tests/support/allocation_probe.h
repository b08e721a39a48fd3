// Watches, and fails on demand, the heap allocations of a test program: operator new, malloc,
// calloc, realloc and posix_memalign, on all threads.

#pragma once

#include <cstdint>
#include <functional>

namespace test {

struct HeapUse {
  int64_t allocations = 0;
  int64_t bytes = 0;          // Asked for, in all.
  int64_t leaked_blocks = 0;  // Allocated, less freed.
};

// The allocation of `action` whose index is `failing`, if there is one, fails.
HeapUse MeasureHeapUse(const std::function<void()>& action, int64_t failing = -1);

// `create_and_destroy` builds an object, destroys it, and returns whether it was built. It runs
// once for each of its allocations, with that one failing; each time it must return false or throw
// std::bad_alloc, and leak nothing.
void ExpectCleanAllocationFailures(const std::function<bool()>& create_and_destroy);

}  // namespace test
