// The fully connected layer: activation(biases + the sum over its inputs of input x weights).

#pragma once

#include "base/check.h"
#include "speech/qev/engines/net/impl/activation.h"
#include "speech/qev/engines/net/impl/products.h"
#include "speech/qev/engines/net/layer.h"

namespace qev {

template <typename Products>
class DnnLayer : public Layer {
 public:
  using Config = DnnLayerConfig;

  DnnLayer(const Config& config, const LayerSetup& setup)
      : Layer(config.n_inputs, config.n_outputs, config, setup),
        config_(config),
        activation_(config.activation, config.n_outputs, setup) {}

  bool Init(const LayerSetup& setup) override { return CheckVersion() && AdmitConnections(setup); }

  int32_t GetNumStages() const override { return activation_.HasOwnStage() ? 2 : 1; }

  void ComputeStage(int32_t stage, const Step& step) override {
    if (stage == 0) return ComputeWeightedSums(step);
    if (stage == 1) return activation_.Apply(step, GetOutputForFrame(step));
    UnexpectedStage(stage);
  }

 protected:
  // An input that does not come over a connection, for the kinds that are built on this one.
  struct ExtraInput {
    ConstMatrixView rows;
    const QevMatrix* matrix = nullptr;
  };
  virtual ExtraInput GetExtraInput(const Step& /*step*/) const { return {}; }

  bool CheckVersion() const { return REQUIRE(config_.version > 1); }

  bool Admit(const QevMatrix* matrix, int32_t width, const LayerSetup& setup) {
    return products_.Admit({matrix, width, output_size()}, setup);
  }

  bool AdmitConnections(const LayerSetup& setup) {
    return CheckBiases(config_.biases, output_size()) && AllInputs([&](int32_t entry) {
             return Admit(MatrixAt(config_.weight_matrices, entry), input_size(), setup);
           });
  }

  // The rows of inactive batches get the products but no biases, and so mean nothing.
  void ComputeWeightedSums(const Step& step) {
    const Span units = Products::Share(step, output_size());
    if (units.count == 0) return;
    const MatrixView sums = GetOutputForFrame(step);
    SetBiases(step, config_.biases.data(), units, sums);
    AccumulateInputs(step, units, sums);
    activation_.RectifyIfAsked(sums.Columns(units));
  }

 private:
  void AccumulateInputs(const Step& step, Span units, const MatrixView& sums) {
    ForEachInput(step, [&](const ConstMatrixView& input, int32_t entry) {
      products_.Add(step, input, config_.weight_matrices[entry], units, sums);
    });
    if (const ExtraInput extra = GetExtraInput(step); extra.matrix != nullptr) {
      products_.Add(step, extra.rows, *extra.matrix, units, sums);
    }
  }

  const Config& config_;
  Activation activation_;
  Products products_;
};

using FloatDnnLayer = DnnLayer<FloatProducts>;
using QuantizedDnnLayer = DnnLayer<QuantizedProducts>;

}  // namespace qev
