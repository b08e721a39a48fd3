// A network description: its layers and the connections between them. The loader fills it once.
// From then on it is only read, and it must outlive every network built from it.
//
// Go by the counts here too: a repeated field can leave an array longer than its count.

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "speech/dorix/data/data_struct.h"
#include "speech/dorix/data/input_stream.h"
#include "speech/qev/layer_configs.h"
#include "speech/qev/lstm_layer_config.h"
#include "speech/qev/primitive_array.h"

namespace qev {

// The only version that networks are built from. The loader upgrades older ones.
inline constexpr uint16_t kNetworkVersion = 3;

enum LayerConfigType : uint32_t {
  LSTM = 0,
  DNN = 1,
  RECURRENT = 2,
  CONVOLUTION = 3,
  DNN_WITH_AUX_INPUT = 4,
  EMBEDDING = 5,
  SPARSE_OUTPUT_DNN = 6,
  SVDF = 7,
};

// The bits of `layer_mode`.
inline constexpr uint32_t kInputLayerMode = 1;
inline constexpr uint32_t kOutputLayerMode = 2;
inline constexpr uint32_t kReverseFramesMode = 8;

struct Connection : speech_data::DataStruct {
  bool Read(speech_data::InputStream* stream) override;

  bool operator==(const Connection& other) const { return id == other.id && to == other.to; }

  int16_t id = -1;  // The receiver lists it among its `input_connection_ids`.
  int16_t to = -1;  // The receiver's id.
};

struct LayerConfig : speech_data::DataStruct {
  bool Read(speech_data::InputStream* stream) override;

  // Record must be the type that `config_type` names.
  template <typename Record>
  Record& As() {
    return static_cast<Record&>(*config);
  }
  template <typename Record>
  const Record& As() const {
    return static_cast<const Record&>(*config);
  }

  std::unique_ptr<speech_data::DataStruct> config;
  LayerConfigType config_type = DNN;
  uint32_t layer_mode = 0;
  int16_t id = -1;
  uint16_t n_connections = 0;
  std::vector<Connection> connections;  // Outgoing.
  uint8_t name_length = 0;              // Counts a terminator, which need not be a NUL.
  PrimitiveArray<char> name;
};

struct NeuralNetworkConfig : speech_data::DataStruct {
  bool Read(speech_data::InputStream* stream) override;

  uint16_t version = kNetworkVersion;
  uint16_t n_inputs = 0;  // Values per frame.
  uint16_t n_outputs = 0;
  uint32_t layers_size = 0;
  std::vector<std::unique_ptr<LayerConfig>> layers;
};

}  // namespace qev
