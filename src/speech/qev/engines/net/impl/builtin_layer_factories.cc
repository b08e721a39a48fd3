#include "speech/qev/engines/net/impl/builtin_layer_factories.h"

#include <memory>

#include "base/once.h"
#include "speech/qev/engines/net/impl/convolution_layer.h"
#include "speech/qev/engines/net/impl/dnn_layer.h"
#include "speech/qev/engines/net/impl/dnn_with_aux_input_layer.h"
#include "speech/qev/engines/net/impl/embedding_layer.h"
#include "speech/qev/engines/net/impl/lstm_layer.h"
#include "speech/qev/engines/net/impl/recurrent_layer.h"
#include "speech/qev/engines/net/impl/sparse_output_dnn_layer.h"
#include "speech/qev/engines/net/impl/svdf_layer.h"
#include "speech/qev/engines/net/layer_factory.h"

namespace qev {
namespace {

template <typename Config>
StorageType WeightType(const Config& config) {
  return config.weight_type;
}
StorageType WeightType(const EmbeddingLayerConfig& config) {
  return config.base_config.weight_type;
}
StorageType WeightType(const SparseOutputDnnLayerConfig& config) {
  return config.base_config.weight_type;
}

template <typename BuiltLayer, StorageType kWeightType>
class BuiltinLayerFactory final : public LayerFactory {
 public:
  std::unique_ptr<Layer> Create(const LayerSetup& setup) const override {
    std::unique_ptr<Layer> layer = std::make_unique<BuiltLayer>(setup.record.As<Config>(), setup);
    if (!layer->Init(setup)) return nullptr;
    return layer;
  }

  bool IsCompatible(const LayerConfig& record) const override {
    return WeightType(record.As<Config>()) == kWeightType;
  }

  int32_t GetPriority() const override { return 10; }

 private:
  using Config = typename BuiltLayer::Config;
};

template <typename FloatLayer, typename QuantizedLayer>
void RegisterPair(LayerConfigType type) {
  RegisterLayerFactory(type, std::make_unique<BuiltinLayerFactory<FloatLayer, TYPE_FLOAT>>());
  RegisterLayerFactory(type, std::make_unique<BuiltinLayerFactory<QuantizedLayer, TYPE_UINT8>>());
}

}  // namespace

void RegisterBuiltinLayerFactories() {
  static OnceFlag once;
  OnceInit(&once, [] {
    RegisterPair<FloatLstmLayer, QuantizedLstmLayer>(LSTM);
    RegisterPair<FloatConvolutionLayer, QuantizedConvolutionLayer>(CONVOLUTION);
    RegisterPair<FloatDnnLayer, QuantizedDnnLayer>(DNN);
    RegisterPair<FloatDnnWithAuxInputLayer, QuantizedDnnWithAuxInputLayer>(DNN_WITH_AUX_INPUT);
    RegisterPair<FloatEmbeddingLayer, QuantizedEmbeddingLayer>(EMBEDDING);
    RegisterPair<FloatSparseOutputDnnLayer, QuantizedSparseOutputDnnLayer>(SPARSE_OUTPUT_DNN);
    RegisterPair<FloatSvdfLayer, QuantizedSvdfLayer>(SVDF);
    RegisterPair<FloatRecurrentLayer, QuantizedRecurrentLayer>(RECURRENT);
  });
}

}  // namespace qev
