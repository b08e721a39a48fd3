// Which class builds a layer record. Each layer kind has a process-wide list of factories, which is
// filled at start-up and only read from then on.

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "speech/qev/engines/net/layer.h"
#include "speech/qev/neural_network_config.h"

namespace qev {

// Is only ever shown records of the type that it was registered for.
class LayerFactory {
 public:
  virtual ~LayerFactory() = default;

  // Null, after logging why, when the kind refuses the record.
  virtual std::unique_ptr<Layer> Create(const LayerSetup& setup) const = 0;

  virtual bool IsCompatible(const LayerConfig& record) const = 0;

  // Of the compatible factories, the one with the lowest number builds the layer.
  virtual int32_t GetPriority() const = 0;
};

using LayerFactories = std::vector<std::unique_ptr<LayerFactory>>;

inline constexpr uint32_t kNumLayerConfigTypes = SVDF + 1;

// In the order of their registration.
const LayerFactories& GetLayerFactories(LayerConfigType type);

void RegisterLayerFactory(LayerConfigType type, std::unique_ptr<LayerFactory> factory);

// Null, after logging why, when none is compatible or one ties with the best before it.
const LayerFactory* ChooseLayerFactory(const LayerFactories& factories, const LayerConfig& record);

}  // namespace qev
