// Turns a description into layers and knows them by name. A subclass owns the layers and runs them.

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "speech/qev/engines/net/layer_data.h"
#include "speech/qev/neural_network_config.h"

namespace qev {

class NeuralNetworkData {
 public:
  virtual ~NeuralNetworkData() = default;

  // Called once. False, after logging why, leaves an object that is only fit to be destroyed.
  bool Init(const NeuralNetworkConfig& config);

  // Values per batch and frame.
  int32_t GetInputSize() const { return input_size_; }
  int32_t GetOutputSize() const { return output_size_; }

  // A layer without a name is called "layer_" and its id. Of two with one name, the later has it.
  // An unknown name gives null, or -1, which is also an id that a layer may have.
  LayerData* GetLayerData(std::string_view name) const;
  int32_t GetLayerId(std::string_view name) const;

 protected:
  // Each logs why it fails. Finalize follows the last AddLayer.
  virtual LayerData* AddLayer(const LayerConfig& record) = 0;
  virtual bool Finalize() = 0;

 private:
  struct NamedLayer {
    LayerData* data;
    int32_t id;
  };

  NamedLayer Find(std::string_view name) const;

  int32_t input_size_ = 0;
  int32_t output_size_ = 0;
  std::map<std::string, NamedLayer, std::less<>> layers_by_name_;
};

}  // namespace qev
