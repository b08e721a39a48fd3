/*
 * Reads a network description from a stream or a file and, unless this is switched off, upgrades
 * it in place.
 */
#include "speech/qev/network_config_loader.h"

#include "base/check.h"
#include "base/logging.h"
#include "speech/dorix/data/local_io_stream.h"
#include "speech/qev/network_config_updater.h"

namespace qev {
namespace {

constexpr size_t kFileBufferBytes = 1024;

}  // namespace

NetworkConfigLoader::NetworkConfigLoader(NeuralNetworkConfig* model) : model_(model) {
  CHECK(model != nullptr);
}

LoadStatus NetworkConfigLoader::Load(speech_data::InputStream* model_stream) {
  CHECK(model_stream != nullptr);
  if (!model_->Read(model_stream)) {
    LOG(ERROR) << "Unable to read model from stream.";
    return LOAD_FAILED_READ;
  }
  // Shares the stream's tally, so that the upgrade's memory adds to what reading took. The updater
  // must not outlive the stream.
  const NetworkConfigUpdater updater(&model_stream->record_bytes);
  // With upgrading off, the model keeps the version it was read with.
  return upgrade_ && !updater.Update(model_) ? LOAD_FAILED_UPGRADE : LOAD_OK;
}

LoadStatus NetworkConfigLoader::LoadFromFile(const std::string& path) {
  speech_data::LocalInputStream stream(path, kFileBufferBytes);
  return Load(&stream);
}

std::unique_ptr<NetworkConfigLoader> CreateLoader(NeuralNetworkConfig* model) {
  return std::make_unique<NetworkConfigLoader>(model);
}

}  // namespace qev
