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

// What the steps below count, in the engine's operations of some 58 ps (base/cost_limits.h).
//
// A step costs something for each input, for each output and for itself, however narrow it is:
// some 4 ns for each of the cells of its sizes with this many more of each.
inline constexpr int64_t kStepOverhead = 8;
inline constexpr int64_t kOperationsPerStepCell = 64;
// Some 30 ns, measured on a table read across its storage while other cores load the memory.
inline constexpr int64_t kOperationsPerScatteredRead = 512;
// Some tens of microseconds.
inline constexpr int64_t kOperationsPerLogLine = 524'288;
// Weights of more than this, which a phone's last cache may hold, stream from memory on each run,
// at some 4 GB/s on a busy host. Where the kernels walk across them, each piece also misses the
// caches and the page tables' cache: up to 0.55 ns for each multiply-add, where one in order takes
// 0.2 ns.
inline constexpr int64_t kCachedWeightBytes = int64_t{8} << 20;
inline constexpr int64_t kOperationsPerStreamedByte = 4;
inline constexpr int64_t kOperationsPerMissedMultiply = 12;
// A layer of a network larger than the caches that a walk does not run right after the one stored
// before it, as measured on chains of the tiniest layer of each kind stored in an order that has
// nothing to do with the walk's: a miss of each of its blocks, some of which overlap, and what it
// takes to find the layer's place in the map of layers by id.
inline constexpr int64_t kOperationsPerScatteredLayer = 4096;
inline constexpr int64_t kOperationsPerScatteredBlock = 1536;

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

  // For `count` steps in each frame of one batch that each take `inputs` values to `outputs` as a
  // tiny product does, one value at a time: a row of a table, a filter over time, an output.
  void CountSteps(int64_t count, int64_t inputs, int64_t outputs);

  // For work of a known cost in each frame of one batch, in operations: the engine's own, of which
  // base/cost_limits.h says how many make one of the limits'.
  void CountOperations(int64_t operations);

  // For `count` values in each frame that each lie in a cache line of their own, so far apart in a
  // large array that each costs a miss of the caches and of the page table's cache.
  void CountScatteredReads(int64_t count);

  // For the weights of a product, which a run reads whole, and the multiply-adds of each frame for
  // which the kernels walk across their storage a piece at a time.
  void CountWeights(int64_t bytes, int64_t multiplies_across_storage);

  // For a line that a layer may write to the log in each frame.
  void CountLogLine();

  // For floats that a layer needs only while it runs. All layers share one block, as large as the
  // largest of them asks for, which is there once the plan is allocated.
  void ReserveScratch(int64_t floats) { Reserve(&scratch_, {floats}); }
  float* scratch() const { return scratch_.data(); }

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
  int64_t operations() const;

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

  Buffer<float> scratch_;
  std::vector<RawBuffer*> fixed_buffers_;
  std::vector<FrameBuffer> frame_buffers_;
  std::vector<std::function<void()>> actions_;
  std::vector<int64_t> layer_blocks_;
  int64_t other_bytes_ = 0;
  int64_t shared_bytes_ = 0;
  int64_t operations_ = 0;
  int64_t weight_bytes_ = 0;
  int64_t multiplies_across_storage_ = 0;
  int32_t allocated_frames_ = 0;
};

}  // namespace qev
