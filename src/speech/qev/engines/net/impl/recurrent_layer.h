// A fully connected layer with one more input: its own previous output, which is its state.

#pragma once

#include "base/check.h"
#include "speech/qev/engines/net/impl/dnn_layer.h"
#include "speech/qev/utils/matrix_kernels.h"

namespace qev {

// Stage 0 leaves the frame's output in place, and stage 1 copies it into state 0, which
// GetExtraInput offers to the base, with the recurrent weights, in the next frame. That copy is
// what makes the output of frame t an input of frame t + 1.
template <typename Products>
class RecurrentLayer final : public DnnLayer<Products> {
 public:
  using Config = RecurrentLayerConfig;

  RecurrentLayer(const Config& config, const LayerSetup& setup)
      : Base(config, setup), config_(config) {
    Base::DeclareState(config.n_outputs);
  }

  bool Init(const LayerSetup& setup) override {
    // The stages are fixed at two, with none for an activation, hence the limit to these two
    // kinds. The recurrent weights have n_outputs inputs, as what they multiply is a whole output
    // row.
    return Base::CheckVersion() &&
           REQUIRE(config_.activation == ActivationFunctionType::LINEAR ||
                   config_.activation == ActivationFunctionType::RECTIFIED_LINEAR) &&
           Base::AdmitConnections(setup) &&
           Base::Admit(config_.recurrent_weight_matrix.get(), config_.n_outputs, setup);
  }

  int32_t GetNumStages() const override { return 2; }

  void ComputeStage(int32_t stage, const Step& step) override {
    if (stage == 0) return ComputeRecurrentOutput(step);
    if (stage == 1) return UpdateRecurrentState(step);
    Base::UnexpectedStage(stage);
  }

 private:
  using Base = DnnLayer<Products>;

  typename Base::ExtraInput GetExtraInput(const Step& step) const override {
    return {Base::GetState(0, step), config_.recurrent_weight_matrix.get()};
  }

  void ComputeRecurrentOutput(const Step& step) { Base::ComputeWeightedSums(step); }

  // A stage of its own, as every shard of the one before reads the whole state.
  void UpdateRecurrentState(const Step& step) {
    // Shards share out whole batches here, so no two write the same row, and a batch left out of
    // the step keeps its old state.
    step.ForEachActiveBatch(step.Split(step.batch_count), [&](int32_t batch) {
      MatrixCopy(Base::GetOutputForFrame(step).Row(batch), Base::GetState(0, step).Row(batch));
    });
  }

  const Config& config_;
};

using FloatRecurrentLayer = RecurrentLayer<FloatProducts>;
using QuantizedRecurrentLayer = RecurrentLayer<QuantizedProducts>;

}  // namespace qev
