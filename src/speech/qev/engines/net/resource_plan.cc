#include "speech/qev/engines/net/resource_plan.h"

#include <algorithm>
#include <new>

#include "base/cost_limits.h"
#include "base/logging.h"

namespace qev {
namespace {

constexpr int64_t kCap = int64_t{1} << 40;

int64_t CappedSum(int64_t a, int64_t b) { return std::min(kCap, a + std::min(kCap, b)); }

std::unique_ptr<std::byte[]> NewZeroedBlock(int64_t bytes) {
  // An allocator need not align a block that is smaller than the alignment.
  return std::unique_ptr<std::byte[]>(new (std::nothrow) std::byte[std::max<int64_t>(bytes, 16)]());
}

}  // namespace

int64_t CappedProduct(std::initializer_list<int64_t> factors) {
  int64_t product = 1;
  for (const int64_t factor : factors) {
    if (factor < 0) return kCap;
    if (__builtin_mul_overflow(product, factor, &product) || product > kCap) product = kCap;
  }
  return product;
}

void ResourcePlan::ReserveBytes(RawBuffer* buffer, int64_t bytes) {
  if (buffer->planned_bytes_ < 0) fixed_buffers_.push_back(buffer);
  buffer->planned_bytes_ = std::max(buffer->planned_bytes_, bytes);
}

void ResourcePlan::CountBytes(int64_t bytes) { other_bytes_ = CappedSum(other_bytes_, bytes); }

void ResourcePlan::CountSharedBytes(int64_t bytes) {
  shared_bytes_ = std::max(shared_bytes_, bytes);
}

void ResourcePlan::CountProducts(int64_t count, int64_t inputs, int64_t outputs) {
  // A product costs something for each input, for each output and for itself, however narrow it is.
  constexpr int64_t kOverhead = 8;
  operations_ =
      CappedSum(operations_, CappedProduct({count, inputs + kOverhead, outputs + kOverhead}));
}

void ResourcePlan::CountOperations(int64_t operations) {
  operations_ = CappedSum(operations_, operations);
}

void ResourcePlan::CountScatteredReads(int64_t count) {
  // Measured on a table read across its storage while other cores load the memory.
  constexpr int64_t kOperationsOfAMiss = 8;
  CountOperations(CappedProduct({count, kOperationsOfAMiss}));
}

void ResourcePlan::CountLogLine() {
  constexpr int64_t kOperationsOfALine = 8192;  // Some microseconds.
  CountOperations(kOperationsOfALine);
}

void ResourcePlan::CountScatteredLayers(const std::vector<size_t>& run_order) {
  if (Bytes(1) <= kCachedBytes) return;
  // Measured on chains of the tiniest layer of each kind, stored in an order that has nothing to do
  // with the walk's, and far larger than the caches: a miss of each block, some of which overlap,
  // and what it takes to find the layer's place in the map of layers by id.
  constexpr int64_t kOperationsPerScatteredLayer = 64;
  constexpr int64_t kOperationsPerScatteredBlock = 24;
  for (size_t i = 0; i < run_order.size(); ++i) {
    if (i > 0 && run_order[i] == run_order[i - 1] + 1) continue;
    CountOperations(kOperationsPerScatteredLayer +
                    CappedProduct({layer_blocks_.at(run_order[i]), kOperationsPerScatteredBlock}));
  }
}

int64_t ResourcePlan::Bytes(int32_t num_frames) const {
  int64_t bytes = CappedSum(other_bytes_, shared_bytes_);
  for (const RawBuffer* buffer : fixed_buffers_) bytes = CappedSum(bytes, buffer->planned_bytes_);
  for (const FrameBuffer& frames : frame_buffers_) {
    // Even without frames: the sizes of one frame must not be beyond int32.
    bytes =
        CappedSum(bytes, CappedProduct({frames.buffer->planned_bytes_, std::max(num_frames, 1)}));
  }
  return bytes;
}

bool ResourcePlan::Fits(int32_t num_frames) const {
  if (Bytes(num_frames) > kMaxObjectBytes) {
    LOG(ERROR) << "The network needs more than " << kMaxObjectBytes << " bytes.";
    return false;
  }
  if (operations_ > kMaxOperationsPerFrame) {
    LOG(ERROR) << "The network needs more than " << kMaxOperationsPerFrame
               << " operations a frame.";
    return false;
  }
  return true;
}

bool ResourcePlan::AllocateEarly(RawBuffer* buffer) {
  if (buffer->block_ == nullptr) buffer->block_ = NewZeroedBlock(buffer->planned_bytes_);
  return buffer->block_ != nullptr;
}

bool ResourcePlan::Allocate(int32_t num_frames) {
  if (!std::all_of(fixed_buffers_.begin(), fixed_buffers_.end(), AllocateEarly) ||
      !Resize(num_frames)) {
    return false;
  }
  for (const auto& action : actions_) action();
  actions_.clear();
  return true;
}

bool ResourcePlan::Resize(int32_t num_frames) {
  std::vector<std::unique_ptr<std::byte[]>> blocks(frame_buffers_.size());
  for (size_t i = 0; i < blocks.size(); ++i) {
    blocks[i] = NewZeroedBlock(frame_buffers_[i].buffer->planned_bytes_ * num_frames);
    if (blocks[i] == nullptr) return false;
  }
  const int32_t kept_frames = std::min(allocated_frames_, num_frames);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const auto [buffer, on_resize] = frame_buffers_[i];
    if (on_resize == OnResize::kKeepContents) {
      std::copy_n(buffer->block_.get(), buffer->planned_bytes_ * kept_frames, blocks[i].get());
    }
    buffer->block_ = std::move(blocks[i]);
  }
  allocated_frames_ = num_frames;
  return true;
}

}  // namespace qev
