/*
 * Moves a description towards a target version, choosing each step by the version it starts from.
 */
#include "speech/qev/network_config_updater.h"

namespace qev {
namespace {

bool UpdateOneVersion(NeuralNetworkConfig* config, int64_t* record_bytes) {
  switch (config->version) {
    case 0:
      return true;
    case 1:
      return UpdateVersion1To2(config, record_bytes);
    case 2:
      return UpdateVersion2To3(config);
    default:
      return false;
  }
}

}  // namespace

bool NetworkConfigUpdater::Update(NeuralNetworkConfig* config) const {
  return UpdateToVersion(config, kNetworkVersion);
}

bool NetworkConfigUpdater::UpdateToVersion(NeuralNetworkConfig* config, uint16_t target) const {
  // From 2 with target 1, the step to 3 still runs, and then fails for want of a next one.
  for (; config->version != target; ++config->version) {
    if (!UpdateOneVersion(config, record_bytes_)) return false;
  }
  return true;
}

}  // namespace qev
