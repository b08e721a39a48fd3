// What a network will cost. Its parts first only declare their buffers and their work, so that a
// small description of a huge network is refused before any of the memory is taken.

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace qev {

// The product of sizes, or a number beyond every limit that is still safe to add up.
int64_t CappedProduct(std::initializer_list<int64_t> factors);

// Memory that a plan allocates: zeroed, 16-byte aligned, and not null even when it is empty.
class RawBuffer {
 protected:
  std::unique_ptr<std::byte[]> block_;

 private:
  friend class ResourcePlan;

  int64_t planned_bytes_ = -1;  // Negative until it is declared. Of one frame, if it has frames.
};

template <typename T>
class Buffer : public RawBuffer {
 public:
  T* data() const { return reinterpret_cast<T*>(block_.get()); }
};

// A declared buffer must stay where it is for as long as the plan is used.
class ResourcePlan {
 public:
  enum class OnResize { kClear, kKeepContents };

  // For the product of `sizes` elements. Of repeated calls for one buffer, the largest holds.
  template <typename T>
  void Reserve(Buffer<T>* buffer, std::initializer_list<int64_t> sizes) {
    ReserveBytes(buffer, CappedProduct({CappedProduct(sizes), sizeof(T)}));
  }

  // For that many elements in each frame.
  template <typename T>
  void ReservePerFrame(Buffer<T>* buffer, std::initializer_list<int64_t> sizes,
                       OnResize on_resize = OnResize::kClear) {
    buffer->planned_bytes_ = CappedProduct({CappedProduct(sizes), sizeof(T)});
    frame_buffers_.push_back({buffer, on_resize});
  }

  // For memory that is allocated elsewhere.
  void CountBytes(int64_t bytes);

  // The same for memory that is shared, so that only the largest counts.
  void CountSharedBytes(int64_t bytes);

  // For `count` vector-times-matrix products, or steps like them, in each frame of one batch.
  void CountProducts(int64_t count, int64_t inputs, int64_t outputs);

  // For work of a known cost in each frame of one batch, in operations.
  void CountOperations(int64_t operations);

  // For `count` values in each frame that each lie in a cache line of their own, so far apart in a
  // large array that each costs a miss of the caches and of the page table's cache.
  void CountScatteredReads(int64_t count);

  // For a line that a layer may write to the log in each frame.
  void CountLogLine();

  // For what one layer reaches in each frame beside the arrays of its products, such as its object,
  // its records and its buffers: `blocks` of memory, each on lines of its own. Each layer declares
  // them once, and in the order in which the layers are stored.
  void CountLayerBlocks(int64_t blocks) { layer_blocks_.push_back(blocks); }

  // The buffers declared so far.
  size_t declared_buffers() const { return fixed_buffers_.size() + frame_buffers_.size(); }

  // Follows the last layer's blocks, with the places in storage order of the layers in the order in
  // which a walk runs them. When all that the network holds no longer stays in cache, a layer that
  // a walk does not run right after the one stored before it finds none of its blocks there.
  void CountScatteredLayers(const std::vector<size_t>& run_order);

  // For preparations that need the buffers.
  void WhenAllocated(std::function<void()> action) { actions_.push_back(std::move(action)); }

  int64_t Bytes(int32_t num_frames) const;
  int64_t operations() const { return operations_; }

  // Whether all that was declared keeps to the cost limits. Logs why not.
  bool Fits(int32_t num_frames) const;

  // For a plan that fits. False when memory runs out.
  bool Allocate(int32_t num_frames);

  // Takes one declared buffer without frames ahead of the others, to tell its failure from theirs.
  static bool AllocateEarly(RawBuffer* buffer);

  // Replaces the buffers that have frames: all of them, or none when memory runs out.
  bool Resize(int32_t num_frames);

 private:
  struct FrameBuffer {
    RawBuffer* buffer;
    OnResize on_resize;
  };

  void ReserveBytes(RawBuffer* buffer, int64_t bytes);

  std::vector<RawBuffer*> fixed_buffers_;
  std::vector<FrameBuffer> frame_buffers_;
  std::vector<std::function<void()>> actions_;
  std::vector<int64_t> layer_blocks_;
  int64_t other_bytes_ = 0;
  int64_t shared_bytes_ = 0;
  int64_t operations_ = 0;
  int32_t allocated_frames_ = 0;
};

}  // namespace qev
