/*
 * Holds one list of factories for each layer type and picks from it the compatible factory with
 * the lowest priority number. Registration takes no lock, so it must be over before other threads
 * read the lists.
 */
#include "speech/qev/engines/net/layer_factory.h"

#include <array>
#include <utility>

#include "base/check.h"
#include "base/once.h"

namespace qev {
namespace {

LayerFactories& Registry(LayerConfigType type) {
  CHECK(type < kNumLayerConfigTypes);
  return (*ProcessWide<std::array<LayerFactories, kNumLayerConfigTypes>>())[type];
}

}  // namespace

const LayerFactories& GetLayerFactories(LayerConfigType type) { return Registry(type); }

void RegisterLayerFactory(LayerConfigType type, std::unique_ptr<LayerFactory> factory) {
  Registry(type).push_back(std::move(factory));
}

const LayerFactory* ChooseLayerFactory(const LayerFactories& factories, const LayerConfig& record) {
  const LayerFactory* best = nullptr;
  for (const auto& factory : factories) {
    if (!factory->IsCompatible(record)) continue;
    // Priorities 2, 1, 2 yield the factory with 1, whereas 2, 2, 1 end at the second 2 with null,
    // since the search stops at the first tie with the best so far.
    if (best == nullptr || factory->GetPriority() < best->GetPriority()) {
      best = factory.get();
    } else if (factory->GetPriority() == best->GetPriority()) {
      LOG(ERROR) << "Found multiple factories with equal priority: " << best->GetPriority()
                 << " for layer with id: " << record.id;
      return nullptr;
    }
  }
  if (best == nullptr) {
    LOG(ERROR) << "Unable to find compatible factory for layer with id: " << record.id;
  }
  return best;
}

}  // namespace qev
