/*
 * Reads a network description in order: version, widths, then one layer per record, and finally
 * the subclass's own check of the whole. It stops at the first failure. The name table points to
 * layers that the subclass owns, so it must not be used after they are gone.
 */
#include "speech/qev/engines/net/neural_network_data.h"

#include "base/logging.h"
#include "speech/qev/engines/net/layer_factory.h"

namespace qev {
namespace {

std::string LayerName(const LayerConfig& record) {
  // The length counts a terminator.
  if (record.name.empty() || record.name_length <= 1) return "layer_" + std::to_string(record.id);
  // A name_length of 5 gives the 4 characters before the terminator.
  return {record.name.data(), record.name_length - size_t{1}};
}

}  // namespace

bool NeuralNetworkData::Init(const NeuralNetworkConfig& config) {
  if (config.version != kNetworkVersion) {
    LOG(ERROR) << "Invalid version. The model's version is: " << config.version
               << ", whereas the binary expects version: " << kNetworkVersion;
    return false;
  }
  input_size_ = config.n_inputs;
  output_size_ = config.n_outputs;
  for (uint32_t i = 0; i < config.layers_size; ++i) {
    const LayerConfig& record = *config.layers[i];
    // Checked here because the factory registry ends the process on a type out of range, and this
    // way a bad description is refused instead.
    if (record.config_type >= kNumLayerConfigTypes) {
      LOG(ERROR) << "Invalid layer configuration type: " << record.config_type;
      return false;
    }
    LayerData* const data = AddLayer(record);
    if (data == nullptr) return false;
    layers_by_name_[LayerName(record)] = {data, record.id};
  }
  return Finalize();
}

NeuralNetworkData::NamedLayer NeuralNetworkData::Find(std::string_view name) const {
  const auto entry = layers_by_name_.find(name);
  return entry != layers_by_name_.end() ? entry->second : NamedLayer{nullptr, -1};
}

LayerData* NeuralNetworkData::GetLayerData(std::string_view name) const { return Find(name).data; }

int32_t NeuralNetworkData::GetLayerId(std::string_view name) const { return Find(name).id; }

}  // namespace qev
