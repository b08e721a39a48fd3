// The base of every layer kind: its output, its state, and the stages in which it computes a frame.
//
// A layer is constructed, checked by Init, given its memory by the network's plan and by
// SetStateBuffer, and only then run. Its inputs and its output are laid out [frame][batch][value].

#pragma once

#include <cstdint>
#include <vector>

#include "speech/qev/engines/net/layer_data.h"
#include "speech/qev/engines/net/resource_plan.h"
#include "speech/qev/engines/net/step.h"
#include "speech/qev/neural_network_config.h"
#include "speech/qev/utils/matrix_view.h"

namespace qev {

// What a layer is told of the network that it joins.
struct LayerSetup {
  const LayerConfig& record;
  int32_t max_batch_size;
  int32_t num_frames;
  int32_t num_shards;
  ResourcePlan* plan;
};

class Layer : public LayerData {
 public:
  // Proves that the record can run, and declares what that costs. False, after logging why, if not.
  virtual bool Init(const LayerSetup& setup) = 0;

  // All shards of a stage end before the next stage begins, and all stages before the next frame.
  virtual int32_t GetNumStages() const = 0;
  virtual void ComputeStage(int32_t stage, const Step& step) = 0;

  int32_t GetId() const { return id_; }
  uint32_t GetLayerMode() const { return layer_mode_; }
  const float* GetOutput() const { return output_.data(); }

  // The plan must already have room for that many frames.
  void SetNumFrames(int32_t num_frames, bool reset_state);

  bool IsStateful() const { return !states_.empty(); }

  // In bytes, a multiple of 16.
  int64_t GetStateSize() const;

  // Lays the state out in a 16-byte aligned block of that size, and resets it.
  void SetStateBuffer(uint8_t* block);

  // A stateful layer zeroes its state and its output. Any other does nothing.
  void ResetState();
  void ResetBatchState(int32_t index);

 protected:
  // `config` names the inputs.
  Layer(int32_t input_size, int32_t output_size, const WeightedLayerConfig& config,
        const LayerSetup& setup);

  int32_t max_batch_size() const { return max_batch_size_; }
  int32_t num_frames() const { return num_frames_; }

  // Adds an array of `width` floats for each batch to the state. They are numbered from 0.
  void DeclareState(int64_t width) { states_.push_back({width, nullptr}); }

  // These give the rows below the step's batch count, active or not.
  MatrixView GetState(int32_t array, const Step& step) const;
  MatrixView GetOutputForFrame(const Step& step) const {
    return DenseView(output_.data() + FrameOffset(step.frame, output_size()), step.batch_count,
                     output_size());
  }
  ConstMatrixView GetInputForFrame(const float* input, const Step& step) const {
    return DenseView(input + FrameOffset(step.frame, input_size()), step.batch_count, input_size());
  }

  // Calls visit(rows, entry) for each received input, where `entry` selects its weights.
  template <typename Visit>
  void ForEachInput(const Step& step, Visit visit) const {
    for (const Input& input : inputs()) {
      if (input.received != nullptr) visit(GetInputForFrame(input.received, step), input.entry);
    }
  }

  int64_t FrameOffset(int64_t frame, int64_t width) const {
    return width * max_batch_size_ * frame;
  }

  [[noreturn]] static void UnexpectedStage(int32_t stage);

 private:
  struct StateArray {
    int64_t width;
    float* data;
  };

  int64_t BytesOf(const StateArray& state) const;

  int32_t id_;
  uint32_t layer_mode_;
  int32_t max_batch_size_;
  int32_t num_frames_;
  Buffer<float> output_;
  std::vector<StateArray> states_;
};

}  // namespace qev
