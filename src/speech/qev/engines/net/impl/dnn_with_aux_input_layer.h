// A fully connected layer with one more input, which the caller writes into the layer's buffer.

#pragma once

#include "base/check.h"
#include "speech/qev/engines/net/impl/dnn_layer.h"

namespace qev {

template <typename Products>
class DnnWithAuxInputLayer final : public DnnLayer<Products> {
 public:
  using Config = DnnWithAuxInputLayerConfig;

  DnnWithAuxInputLayer(const Config& config, const LayerSetup& setup)
      : Base(config.base_dnn, setup), config_(config) {
    setup.plan->ReservePerFrame(&auxiliary_input_, {setup.max_batch_size, config.n_auxiliary},
                                ResourcePlan::OnResize::kKeepContents);
  }

  bool Init(const LayerSetup& setup) override {
    const Config& config = config_;
    return Base::CheckVersion() && REQUIRE(config_.version > 1) &&
           REQUIRE(config.weight_type == config.base_dnn.weight_type) &&
           Base::AdmitConnections(setup) &&
           REQUIRE_EQ(config.n_outputs, config.base_dnn.n_outputs) &&
           Base::Admit(config.auxiliary_weight_matrix.get(), config.n_auxiliary, setup);
  }

  // `*size` is the width of one row. Each frame has a row for each batch up to the last active one.
  float* GetBuffer(int32_t* size) override {
    *size = config_.n_auxiliary;
    return auxiliary_input_.data();
  }

 private:
  using Base = DnnLayer<Products>;

  typename Base::ExtraInput GetExtraInput(const Step& step) const override {
    const int32_t width = config_.n_auxiliary;
    const float* const rows = auxiliary_input_.data() + width * step.batch_count * step.frame;
    return {DenseView(rows, step.batch_count, width), config_.auxiliary_weight_matrix.get()};
  }

  const Config& config_;
  Buffer<float> auxiliary_input_;
};

using FloatDnnWithAuxInputLayer = DnnWithAuxInputLayer<FloatProducts>;
using QuantizedDnnWithAuxInputLayer = DnnWithAuxInputLayer<QuantizedProducts>;

}  // namespace qev
