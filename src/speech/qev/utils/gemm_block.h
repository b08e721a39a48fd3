// The block into which gemmlowp packs its operands.
//
// gemmlowp has one for the whole process. To grow it, it first frees it, and then aborts if it gets
// no other; an exception from there would leave it holding the freed one. So it does not allocate
// for itself: a block is secured before each product, where failing harms nobody, and is handed
// over when gemmlowp asks. Blocks only grow, so a product that has run once can always run again.

#pragma once

#include <cstddef>
#include <cstdint>

namespace qev {

// Enough for the product of an m x k and a k x n matrix, and for any smaller one, on any machine.
int64_t GemmBlockBytes(int32_t m, int32_t n, int32_t k);

// Must precede each product. Any thread may call it. After std::bad_alloc nothing has changed.
void SecureGemmBlock(int32_t m, int32_t n, int32_t k);

}  // namespace qev

// gemmlowp is compiled with this header ahead of its own, so these hide the C library's from it.
namespace gemmlowp {

int posix_memalign(void** block, size_t alignment, size_t bytes);
void free(void* block);

}  // namespace gemmlowp
