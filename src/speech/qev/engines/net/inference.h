// A runnable network, built from a loaded description.
//
// One network serves several independent streams, called batches. A step is: GetInputBuffer for
// each batch to compute, write its input, Compute, GetOutputBuffer for each. A network must not be
// used by two threads at once. With one thread, a step on valid input allocates nothing.
//
// A batch left out of a step keeps its state, but not its output when a batch after it is computed:
// each layer multiplies the rows of all batches up to the last one computed as one product, which
// is far faster than a product for each, and only its biases and what follows skip the batches left
// out. The rows of those then hold meaningless values.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace qev {

struct NeuralNetworkConfig;

class Inference {
 public:
  virtual ~Inference() = default;

  virtual int32_t GetMaxBatchSize() const = 0;

  // Whether any layer carries state from one Compute to the next.
  virtual bool IsStateful() const = 0;

  // The state of all layers and batches as one block of `*size` bytes, to save or restore.
  virtual uint8_t* GetState(int32_t* size) = 0;
  virtual void ResetState() = 0;
  virtual void ResetBatchState(int32_t index) = 0;

  // A batch is computed by every Compute from its GetInputBuffer until this call.
  virtual void ClearBatchInputs() = 0;

  // Where the batch's input goes, frame after frame. Null for an index out of range.
  virtual float* GetInputBuffer(int32_t index) = 0;

  // A buffer that the caller fills for the named layer: its auxiliary input, or the int32 indices
  // of its sparse outputs. Null, with `*size` untouched, when there is no such layer or buffer.
  virtual float* GetLayerBuffer(const char* name, int32_t* size) = 0;

  // The batch's output, frame after frame. Null for an index out of range.
  virtual const float* GetOutputBuffer(int32_t index) = 0;

  // The output of any layer, `*size` values a frame. Only for a network of one batch.
  virtual const float* GetOutputBuffer(const char* name, int32_t index, int32_t* size) = 0;

  // Changes the frames per Compute, which may move every buffer but the state. False, with nothing
  // changed, when the count is negative or the buffers would be too large.
  virtual bool SetNumFrames(int32_t num_frames, bool reset_state) = 0;

  // With two or more threads it may throw std::bad_alloc. The outputs and the state are then
  // undefined, but the next Compute runs as usual.
  virtual bool Compute() = 0;

  // No recorder can be attached to a network, so tracing has no effect.
  virtual void EnableTrace() = 0;
  virtual void DisableTrace() = 0;
};

// Null, after logging why, when the description cannot run. The layers read their weights from
// `model`, which must outlive the network. May throw std::bad_alloc.
std::unique_ptr<Inference> CreateInference(const NeuralNetworkConfig* model, int32_t max_batch_size,
                                           int32_t num_threads, int32_t num_frames);

struct NetworkCost {
  int64_t bytes = 0;
  int64_t operations = 0;  // In one frame of one batch, in the engine's units (cost_limits.h).
};

// What a network of one batch, thread and frame would cost, without taking its buffers and whether
// or not that keeps to the limits. Nothing, after logging why, when the description cannot run for
// another reason. May throw std::bad_alloc.
std::optional<NetworkCost> MeasureNetwork(const NeuralNetworkConfig& model);

}  // namespace qev
