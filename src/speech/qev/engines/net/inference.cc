/*
 * Builds a network from its description, either ready to run or only to learn its cost. Both paths
 * register the built-in layer factories before Init.
 */
#include "speech/qev/engines/net/inference.h"

#include "base/check.h"
#include "speech/qev/engines/net/impl/builtin_layer_factories.h"
#include "speech/qev/engines/net/neural_network_inference.h"

namespace qev {

std::unique_ptr<Inference> CreateInference(const NeuralNetworkConfig* model, int32_t max_batch_size,
                                           int32_t num_threads, int32_t num_frames) {
  CHECK(model != nullptr);
  // Zero frames are allowed. A bad count gives null, while a null model stops at the CHECK above.
  if (!REQUIRE(max_batch_size >= 1) || !REQUIRE(num_threads >= 1) || !REQUIRE(num_frames >= 0)) {
    return nullptr;
  }
  // For programs that link the engine without the shared library's start-up.
  RegisterBuiltinLayerFactories();
  auto network = std::make_unique<NeuralNetworkInference>(max_batch_size, num_threads, num_frames);
  if (!network->Init(*model) || !network->Allocate()) return nullptr;
  return network;
}

std::optional<NetworkCost> MeasureNetwork(const NeuralNetworkConfig& model) {
  RegisterBuiltinLayerFactories();
  NeuralNetworkInference network(/*max_batch_size=*/1, /*num_threads=*/1, /*num_frames=*/1);
  if (!network.Init(model)) return std::nullopt;
  // Allocate is not called on this path, so the cost is known from Init alone.
  return network.Cost();
}

}  // namespace qev
