// Rewrites an older network description in place, one version at a time.
//
// Versions 0 and 1 are chains of layers whose weights are bare arrays. Version 2 gives the layers
// ids, connections and matrices. Version 3 makes each 8-bit matrix name its quantisation.

#pragma once

#include <cstdint>

#include "speech/qev/neural_network_config.h"

namespace qev {

// After a failure the description is partly converted, and only fit to be destroyed.
class NetworkConfigUpdater {
 public:
  // What the upgrade makes is charged to `record_bytes`, the tally of what the description's
  // records take, before the memory is taken (kMaxRecordBytes).
  explicit NetworkConfigUpdater(int64_t* record_bytes) : record_bytes_(record_bytes) {}

  bool Update(NeuralNetworkConfig* config) const;

  // Returns whether the description ends at that version. Nothing is ever downgraded.
  bool UpdateToVersion(NeuralNetworkConfig* config, uint16_t target) const;

 private:
  int64_t* record_bytes_;
};

// The steps that change contents. They leave the description's `version` alone, and log a failure.
bool UpdateVersion1To2(NeuralNetworkConfig* config, int64_t* record_bytes);
bool UpdateVersion2To3(NeuralNetworkConfig* config);

}  // namespace qev
