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

// What a layer of a kind pays on each run whatever its size, beyond the products, outputs and
// quantised inputs that it counts, in operations: the set-up of its stages and the calls of their
// kernels. Measured on chains of the tiniest layer of each kind, in float and in 8 bits.
struct FixedCost {
  int64_t of_float;
  int64_t of_quantized;
};

template <typename BuiltLayer>
class Factory;

template <template <typename> class Kind, typename Products>
class Factory<Kind<Products>> final : public LayerFactory {
 public:
  explicit Factory(FixedCost cost)
      : fixed_operations_(kIsQuantized<Products> ? cost.of_quantized : cost.of_float) {}

  std::unique_ptr<Layer> Create(const LayerSetup& setup) const override {
    std::unique_ptr<Layer> layer =
        std::make_unique<Kind<Products>>(setup.record.As<Config>(), setup);
    if (!layer->Init(setup)) return nullptr;
    setup.plan->CountOperations(fixed_operations_);
    return layer;
  }

  bool IsCompatible(const LayerConfig& record) const override {
    return WeightType(record.As<Config>()) == Products::kWeightType;
  }

  int32_t GetPriority() const override { return 10; }

 private:
  using Config = typename Kind<Products>::Config;

  int64_t fixed_operations_;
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
void RegisterPair(LayerConfigType type, FixedCost cost) {
  RegisterLayerFactory(type, std::make_unique<FloatFactory>(cost));
  RegisterLayerFactory(type, std::make_unique<QuantizedFactory>(cost));
}

}  // namespace

void RegisterBuiltinLayerFactories() {
  static OnceFlag once;
  OnceInit(&once, [] {
    // Each kind that pays nothing here runs its tiniest layer within what its products and outputs
    // count; an embedding and a sparse output count a line of the log, which is far dearer. The
    // LSTM counts the dozen kernels' calls between its gates' products with its cells.
    RegisterPair<FloatLstmLayerFactory, QuantizedLstmLayerFactory>(LSTM, {0, 0});
    RegisterPair<FloatConvolutionLayerFactory, QuantizedConvolutionLayerFactory>(CONVOLUTION,
                                                                                 {0, 0});
    RegisterPair<FloatDnnLayerFactory, QuantizedDnnLayerFactory>(DNN, {0, 0});
    RegisterPair<FloatDnnWithAuxInputLayerFactory, QuantizedDnnWithAuxInputLayerFactory>(
        DNN_WITH_AUX_INPUT, {0, 0});
    RegisterPair<FloatEmbeddingLayerFactory, QuantizedEmbeddingLayerFactory>(EMBEDDING, {0, 0});
    RegisterPair<FloatSparseOutputDnnLayerFactory, QuantizedSparseOutputDnnLayerFactory>(
        SPARSE_OUTPUT_DNN, {0, 0});
    RegisterPair<FloatSvdfLayerFactory, QuantizedSvdfLayerFactory>(
        SVDF, {kFloatSvdfOperations, kQuantizedSvdfOperations});
    RegisterPair<FloatRecurrentLayerFactory, QuantizedRecurrentLayerFactory>(RECURRENT, {0, 0});
  });
}

}  // namespace qev
