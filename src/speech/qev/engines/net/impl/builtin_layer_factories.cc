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

template <typename BuiltLayer>
class Factory;

template <template <typename> class Kind, typename Products>
class Factory<Kind<Products>> final : public LayerFactory {
 public:
  std::unique_ptr<Layer> Create(const LayerSetup& setup) const override {
    std::unique_ptr<Layer> layer =
        std::make_unique<Kind<Products>>(setup.record.As<Config>(), setup);
    if (!layer->Init(setup)) return nullptr;
    return layer;
  }

  bool IsCompatible(const LayerConfig& record) const override {
    return WeightType(record.As<Config>()) == Products::kWeightType;
  }

  int32_t GetPriority() const override { return 10; }

 private:
  using Config = typename Kind<Products>::Config;
};

using FloatLstmLayerFactory = Factory<FloatLstmLayer>;
using QuantizedLstmLayerFactory = Factory<QuantizedLstmLayer>;
using FloatConvolutionLayerFactory = Factory<FloatConvolutionLayer>;
using QuantizedConvolutionLayerFactory = Factory<QuantizedConvolutionLayer>;
using FloatDnnLayerFactory = Factory<FloatDnnLayer>;
using QuantizedDnnLayerFactory = Factory<QuantizedDnnLayer>;
using FloatDnnWithAuxInputLayerFactory = Factory<FloatDnnWithAuxInputLayer>;
using QuantizedDnnWithAuxInputLayerFactory = Factory<QuantizedDnnWithAuxInputLayer>;
using FloatEmbeddingLayerFactory = Factory<FloatEmbeddingLayer>;
using QuantizedEmbeddingLayerFactory = Factory<QuantizedEmbeddingLayer>;
using FloatSparseOutputDnnLayerFactory = Factory<FloatSparseOutputDnnLayer>;
using QuantizedSparseOutputDnnLayerFactory = Factory<QuantizedSparseOutputDnnLayer>;
using FloatSvdfLayerFactory = Factory<FloatSvdfLayer>;
using QuantizedSvdfLayerFactory = Factory<QuantizedSvdfLayer>;
using FloatRecurrentLayerFactory = Factory<FloatRecurrentLayer>;
using QuantizedRecurrentLayerFactory = Factory<QuantizedRecurrentLayer>;

template <typename FloatFactory, typename QuantizedFactory>
void RegisterPair(LayerConfigType type) {
  RegisterLayerFactory(type, std::make_unique<FloatFactory>());
  RegisterLayerFactory(type, std::make_unique<QuantizedFactory>());
}

}  // namespace

void RegisterBuiltinLayerFactories() {
  static OnceFlag once;
  OnceInit(&once, [] {
    RegisterPair<FloatLstmLayerFactory, QuantizedLstmLayerFactory>(LSTM);
    RegisterPair<FloatConvolutionLayerFactory, QuantizedConvolutionLayerFactory>(CONVOLUTION);
    RegisterPair<FloatDnnLayerFactory, QuantizedDnnLayerFactory>(DNN);
    RegisterPair<FloatDnnWithAuxInputLayerFactory, QuantizedDnnWithAuxInputLayerFactory>(
        DNN_WITH_AUX_INPUT);
    RegisterPair<FloatEmbeddingLayerFactory, QuantizedEmbeddingLayerFactory>(EMBEDDING);
    RegisterPair<FloatSparseOutputDnnLayerFactory, QuantizedSparseOutputDnnLayerFactory>(
        SPARSE_OUTPUT_DNN);
    RegisterPair<FloatSvdfLayerFactory, QuantizedSvdfLayerFactory>(SVDF);
    RegisterPair<FloatRecurrentLayerFactory, QuantizedRecurrentLayerFactory>(RECURRENT);
  });
}

}  // namespace qev
