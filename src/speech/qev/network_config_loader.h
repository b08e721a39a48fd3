// The engine's entry point for network descriptions.

#pragma once

#include <memory>
#include <string>

#include "speech/dorix/data/input_stream.h"
#include "speech/qev/neural_network_config.h"

namespace qev {

enum LoadStatus { LOAD_FAILED_UPGRADE = 0, LOAD_FAILED_READ = 1, LOAD_OK = 2 };

// Fills a newly constructed model, which the caller owns, and upgrades it to the current version.
// After a failure, or a std::bad_alloc, the model is only fit to be destroyed.
class NetworkConfigLoader {
 public:
  explicit NetworkConfigLoader(NeuralNetworkConfig* model);

  void SetUpgrade(bool upgrade) { upgrade_ = upgrade; }

  LoadStatus Load(speech_data::InputStream* model_stream);
  LoadStatus LoadFromFile(const std::string& path);

 private:
  bool upgrade_ = true;
  NeuralNetworkConfig* model_;
};

std::unique_ptr<NetworkConfigLoader> CreateLoader(NeuralNetworkConfig* model);

}  // namespace qev
