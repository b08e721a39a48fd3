#include "speech/qev/utils/gemm_block.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

#include "base/arithmetic.h"
#include "base/check.h"

namespace qev {
namespace {

constexpr size_t kCacheLine = 64;

// Plain pointers, as other threads may still be multiplying while the process exits.
std::mutex blocks_lock;
void* largest_block = nullptr;
size_t largest_bytes = 0;
void* lent_block = nullptr;  // What gemmlowp holds. It lags until gemmlowp next asks for more.

void* LendLargestBlock(size_t alignment, size_t bytes) {
  const std::lock_guard lock(blocks_lock);
  CHECK(alignment <= kCacheLine && bytes <= largest_bytes);
  if (lent_block != largest_block) std::free(std::exchange(lent_block, largest_block));
  return lent_block;
}

}  // namespace

int64_t GemmBlockBytes(int32_t m, int32_t n, int32_t k) {
  // gemmlowp pads each dimension to whole cells of its kernel, which are at most this wide.
  constexpr double kCell = 16;
  const double rows = m + kCell;
  const double columns = n + kCell;
  // Both operands, a sum for each of their lines, and the results: five aligned arrays.
  const double needed = (rows + columns) * (k + kCell + sizeof(int32_t)) +
                        rows * columns * sizeof(int32_t) + 5 * kCacheLine;
  // It asks for a power of two, and may then use all of it.
  double bytes = 1;
  while (bytes < needed) bytes *= 2;
  return SaturateTo<int64_t>(bytes);
}

void SecureGemmBlock(int32_t m, int32_t n, int32_t k) {
  const size_t bytes = GemmBlockBytes(m, n, k);
  const std::lock_guard lock(blocks_lock);
  if (bytes <= largest_bytes) return;
  void* block = nullptr;
  if (posix_memalign(&block, kCacheLine, bytes) != 0) throw std::bad_alloc();
  if (largest_block != lent_block) std::free(largest_block);
  largest_block = block;
  largest_bytes = bytes;
}

}  // namespace qev

int gemmlowp::posix_memalign(void** block, size_t alignment, size_t bytes) {
  *block = qev::LendLargestBlock(alignment, bytes);
  return 0;
}

// The block may well be large enough for the request that follows.
void gemmlowp::free(void* /*block*/) {}
