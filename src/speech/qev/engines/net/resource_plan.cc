/*
 * Adds up what a network declares and takes its memory once the totals are accepted. Declarations
 * change counters and lists, with sums and products that stop at kCap instead of overflowing. Fits
 * compares the totals with the limits, and Allocate then takes the blocks and runs the waiting
 * actions. Resize can later replace the blocks that depend on the number of frames. Declarations
 * belong before Fits, which sees what has been counted so far.
 */
#include "speech/qev/engines/net/resource_plan.h"

#include <algorithm>
#include <new>

#include "base/cost_limits.h"
#include "base/logging.h"

namespace qev {
namespace {

constexpr int64_t kCap = int64_t{1} << 40;

// Expects a to be at most kCap already, as the running totals are, so the sum before the cut is at
// most 2^41.
int64_t CappedSum(int64_t a, int64_t b) { return std::min(kCap, a + std::min(kCap, b)); }

std::unique_ptr<std::byte[]> NewZeroedBlock(int64_t bytes) {
  // An allocator need not align a block that is smaller than the alignment.
  return std::unique_ptr<std::byte[]>(new (std::nothrow) std::byte[std::max<int64_t>(bytes, 16)]());
}

}  // namespace

int64_t CappedProduct(std::initializer_list<int64_t> factors) {
  int64_t product = 1;
  for (const int64_t factor : factors) {
    // A negative size counts as too large, so it cannot lower a total.
    if (factor < 0) return kCap;
    // The cut follows each factor: 2^30, 2^20 and 3 reach 2^50, are cut to 2^40 and stay there,
    // while a later 0 still makes the product 0.
    if (__builtin_mul_overflow(product, factor, &product) || product > kCap) product = kCap;
  }
  return product;
}

void ResourcePlan::ReserveBytes(RawBuffer* buffer, int64_t bytes) {
  // Negative means not listed yet, so repeated calls list a buffer once. Reserving 100 bytes and
  // then 60 leaves 100.
  if (buffer->planned_bytes_ < 0) fixed_buffers_.push_back(buffer);
  buffer->planned_bytes_ = std::max(buffer->planned_bytes_, bytes);
}

void ResourcePlan::CountBytes(int64_t bytes) { other_bytes_ = CappedSum(other_bytes_, bytes); }

void ResourcePlan::CountSharedBytes(int64_t bytes) {
  shared_bytes_ = std::max(shared_bytes_, bytes);
}

void ResourcePlan::CountSteps(int64_t count, int64_t inputs, int64_t outputs) {
  // For example, 10 steps from 4 inputs to 1 output cost 10 * 12 * 9 * 64 = 69120 operations.
  operations_ =
      CappedSum(operations_, CappedProduct({count, inputs + kStepOverhead, outputs + kStepOverhead,
                                            kOperationsPerStepCell}));
}

void ResourcePlan::CountOperations(int64_t operations) {
  operations_ = CappedSum(operations_, operations);
}

void ResourcePlan::CountScatteredReads(int64_t count) {
  CountOperations(CappedProduct({count, kOperationsPerScatteredRead}));
}

void ResourcePlan::CountWeights(int64_t bytes, int64_t multiplies_across_storage) {
  weight_bytes_ = CappedSum(weight_bytes_, bytes);
  multiplies_across_storage_ = CappedSum(multiplies_across_storage_, multiplies_across_storage);
}

int64_t ResourcePlan::operations() const {
  // Past the threshold all the weights are charged, not just the excess: 16 MiB add 4 * 16777216 =
  // 67108864 operations, before the missed multiplies.
  if (weight_bytes_ <= kCachedWeightBytes) return operations_;
  return CappedSum(
      CappedSum(operations_, CappedProduct({weight_bytes_, kOperationsPerStreamedByte})),
      CappedProduct({multiplies_across_storage_, kOperationsPerMissedMultiply}));
}

void ResourcePlan::CountLogLine() { CountOperations(kOperationsPerLogLine); }

void ResourcePlan::CountScatteredLayers(const std::vector<size_t>& run_order) {
  // Bytes knows what is declared so far, so a buffer declared after this call would be left out of
  // the decision.
  if (Bytes(1) <= kCachedBytes) return;
  for (size_t i = 0; i < run_order.size(); ++i) {
    // In the order 0, 1, 3, 2 layer 1 is free and the others are charged, layer 0 because nothing
    // ran before it.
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
  constexpr int64_t kMostOperations = kMaxOperationsPerFrame * kEngineOperationsPerOperation;
  if (operations() > kMostOperations) {
    LOG(ERROR) << "The network needs more than " << kMostOperations << " operations a frame.";
    return false;
  }
  return true;
}

bool ResourcePlan::AllocateEarly(RawBuffer* buffer) {
  // A block that was taken early is kept, so Allocate passes over it.
  if (buffer->block_ == nullptr) buffer->block_ = NewZeroedBlock(buffer->planned_bytes_);
  return buffer->block_ != nullptr;
}

bool ResourcePlan::Allocate(int32_t num_frames) {
  if (!std::all_of(fixed_buffers_.begin(), fixed_buffers_.end(), AllocateEarly) ||
      !Resize(num_frames)) {
    return false;
  }
  // The actions wait until both kinds of buffers exist, and are dropped afterwards so that another
  // Allocate does not repeat them.
  for (const auto& action : actions_) action();
  actions_.clear();
  return true;
}

bool ResourcePlan::Resize(int32_t num_frames) {
  // The new blocks are gathered before an old one is replaced, so a failure leaves the buffers and
  // allocated_frames_ as they were. Old and new blocks therefore exist side by side for a while.
  std::vector<std::unique_ptr<std::byte[]>> blocks(frame_buffers_.size());
  for (size_t i = 0; i < blocks.size(); ++i) {
    blocks[i] = NewZeroedBlock(frame_buffers_[i].buffer->planned_bytes_ * num_frames);
    if (blocks[i] == nullptr) return false;
  }
  // Growing from 3 frames to 5 copies 3 and leaves 2 zeroed. The first allocation keeps 0 frames,
  // so nothing is read from blocks that are still null.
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
