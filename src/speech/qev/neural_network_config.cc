/*
 * Reads a whole network description: the network record, its layers, and each layer's connections
 * and config. NetworkFields hands the layers to ReadLayers, and each layer's own table leads to
 * ReadConnections and ReadConfig, which makes the record that `config_type` selects and lets it
 * read itself. The two array readers take raw arrays from the stream functions, move the contents
 * into vectors and free the rest on every way out.
 */
#include "speech/qev/neural_network_config.h"

#include <iterator>

#include "absl/cleanup/cleanup.h"
#include "speech/dorix/data/log.h"
#include "speech/qev/field_table.h"

namespace qev {
namespace {

using speech_data::AutoDataStructHelper;
using speech_data::DataStruct;
using speech_data::FailWith;
using speech_data::InputStream;

// Differs from the layer records, where an absent version means 1. An upgrade of such a network
// starts with the step from 2 to 3.
constexpr uint16_t kAbsentNetworkVersion = 2;

template <typename Record>
std::unique_ptr<DataStruct> New() {
  return std::make_unique<Record>();
}

// Indexed by LayerConfigType.
constexpr struct {
  const char* name;
  // A function pointer, so that the table can be constexpr and a record is made only on demand.
  std::unique_ptr<DataStruct> (*make)();
} kLayerKinds[] = {
    {"lstm", New<LstmLayerConfig>},
    {"dnn", New<DnnLayerConfig>},
    {"recurrent", New<RecurrentLayerConfig>},
    {"convolution", New<ConvolutionLayerConfig>},
    {"dnn_with_aux_input", New<DnnWithAuxInputLayerConfig>},
    {"embedding", New<EmbeddingLayerConfig>},
    {"sparse_output_dnn", New<SparseOutputDnnLayerConfig>},
    {"svdf", New<SvdfLayerConfig>},
};

bool ReadConfig(InputStream* stream, LayerConfigType type, std::unique_ptr<DataStruct>* config) {
  // Has to come before the lookup, since the type is taken from the stream and indexes the table.
  if (type >= std::size(kLayerKinds)) {
    return FailWith("%d is not a valid union id for %s", static_cast<int32_t>(type), "config");
  }
  *config = kLayerKinds[type].make();
  // The new record already belongs to the layer, so a failed read leaks nothing.
  return (*config)->Read(stream) ||
         FailWith("Failed to read %s.%s", "config", kLayerKinds[type].name);
}

bool ReadConnections(InputStream* stream, int64_t count, std::vector<Connection>* connections) {
  const AutoDataStructHelper<Connection> helper;
  DataStruct* array = nullptr;
  // Runs on success too, because the vector gets copies. It is declared after `helper`, which it
  // uses, and so runs before that is destroyed.
  const absl::Cleanup free_array = [&] { helper.DeleteArray(&array); };
  if (!ReadStructArray(stream, &array, count, /*padding=*/1, helper)) return false;
  // The cast comes before the pointer arithmetic, which has to step by whole Connection objects.
  const auto* const first = static_cast<Connection*>(array);
  connections->assign(first, first + count);
  return true;
}

bool ReadLayers(InputStream* stream, int64_t count,
                std::vector<std::unique_ptr<LayerConfig>>* layers) {
  // Besides dropping earlier layers, this makes size() the number of layers handed over so far,
  // which the cleanup relies on.
  layers->clear();
  DataStruct** array = nullptr;
  const absl::Cleanup free_array = [&] {
    // Deletes only the layers that the vector does not own yet. If reserve throws with a count of
    // 3, the size is 0 and all three go; after success it is 3 and none do.
    for (int64_t i = layers->size(); array != nullptr && i < count; ++i) delete array[i];
    delete[] array;
  };
  const AutoDataStructHelper<LayerConfig> helper;
  if (!ReadStructPointerArray(stream, &array, count, /*padding=*/1, helper)) return false;
  // With the room reserved, emplace_back cannot throw halfway through the handover.
  layers->reserve(count);
  for (int64_t i = 0; i < count; ++i) layers->emplace_back(static_cast<LayerConfig*>(array[i]));
  return true;
}

FieldTable ConnectionFields(Connection* connection) {
  FieldTable fields("Connection");
  fields.Scalar(1, "id", &connection->id);
  fields.Scalar(2, "to", &connection->to);
  return fields;
}

FieldTable LayerFields(LayerConfig* layer) {
  FieldTable fields("LayerConfig");
  fields.Scalar(2, "config_type", &layer->config_type, Presence::kRequired);
  // Names `config_type` as a dependency because the reader picks the record by it, although its id
  // is higher than the config's.
  const Count kind = {
      [layer] { return int64_t{layer->config_type}; }, {"config_type"}, "config_type"};
  const auto read_config = [layer](InputStream* stream) {
    return ReadConfig(stream, layer->config_type, &layer->config);
  };
  fields.Union(1, "config", read_config, kind);
  fields.Scalar(3, "id", &layer->id);
  fields.Records(5, "connections", &layer->connections,
                 fields.Size(4, "n_connections", &layer->n_connections), ReadConnections);
  fields.Scalar(6, "layer_mode", &layer->layer_mode);
  // The inner call runs first, so the length is declared before the array that it measures.
  fields.Array(7, "name", &layer->name, fields.Size(8, "name_length", &layer->name_length));
  return fields;
}

FieldTable NetworkFields(NeuralNetworkConfig* network) {
  FieldTable fields("NeuralNetworkConfig");
  // A plain scalar, as no array of this record is sized by it.
  fields.Scalar(1, "n_inputs", &network->n_inputs);
  fields.Scalar(2, "n_outputs", &network->n_outputs);
  fields.Version(4, &network->version, kAbsentNetworkVersion);
  const Count count = fields.Size(252, "layers_size", &network->layers_size, Presence::kRequired);
  fields.Records(3, "layers", &network->layers, count, ReadLayers, Presence::kRequired);
  return fields;
}

}  // namespace

bool Connection::Read(InputStream* stream) { return ReadByTable<ConnectionFields>(stream, this); }

bool LayerConfig::Read(InputStream* stream) { return ReadByTable<LayerFields>(stream, this); }

bool NeuralNetworkConfig::Read(InputStream* stream) {
  return ReadByTable<NetworkFields>(stream, this);
}

}  // namespace qev
