// The network behind the Inference interface: its layers, its buffers and its threads.

#pragma once

#include <cstdint>

#include "speech/qev/engines/net/inference.h"
#include "speech/qev/engines/net/layer_graph.h"
#include "speech/qev/engines/net/neural_network_data.h"
#include "speech/qev/engines/net/parallel_executor.h"
#include "speech/qev/engines/net/resource_plan.h"

namespace qev {

class NeuralNetworkInference final : public NeuralNetworkData, public Inference {
 public:
  // At least one batch and one thread, and no negative frame count. Init must follow, and then
  // Allocate.
  NeuralNetworkInference(int32_t max_batch_size, int32_t num_threads, int32_t num_frames);

  NetworkCost Cost() const { return {plan_.Bytes(num_frames_), plan_.operations()}; }

  // Takes the buffers that Init has planned. Logs why it fails.
  bool Allocate();

  int32_t GetMaxBatchSize() const override { return max_batch_size_; }
  bool IsStateful() const override;
  uint8_t* GetState(int32_t* size) override;
  void ResetState() override;
  void ResetBatchState(int32_t index) override;
  void ClearBatchInputs() override;
  float* GetInputBuffer(int32_t index) override;
  float* GetLayerBuffer(const char* name, int32_t* size) override;
  const float* GetOutputBuffer(int32_t index) override;
  const float* GetOutputBuffer(const char* name, int32_t index, int32_t* size) override;
  bool SetNumFrames(int32_t num_frames, bool reset_state) override;
  bool Compute() override;
  void EnableTrace() override {}
  void DisableTrace() override {}

 private:
  LayerData* AddLayer(const LayerConfig& record) override;
  bool Finalize() override;

  void ReserveBuffers();
  bool CheckBatchIndex(int32_t index) const;
  const float* InterleaveInputs();

  // The frames of one batch, in a block laid out [batch][frame][value], as callers see it, or
  // [frame][batch][value], as layers do.
  MatrixView CallerFrames(float* block, int32_t index, int32_t width) const;
  template <typename Float>
  BasicMatrixView<Float> LayerFrames(Float* block, int32_t index, int32_t width) const;

  const int32_t max_batch_size_;
  const int32_t num_threads_;
  const int32_t max_num_frames_;  // As given at creation. The buffers never hold fewer.
  int32_t num_frames_;
  int32_t num_active_batches_ = 0;  // One more than the highest batch with input.
  int64_t state_size_ = 0;

  ResourcePlan plan_;
  Buffer<int32_t> batch_has_input_;
  Buffer<float> input_buffer_;
  Buffer<float> interleaved_input_;  // These two are only for several batches.
  Buffer<float> deinterleaved_output_;
  Buffer<uint8_t> state_;
  LayerGraph graph_;
  ParallelExecutor executor_;
};

}  // namespace qev
