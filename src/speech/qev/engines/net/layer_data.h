// A layer as a node of the graph: its widths, the inputs that it waits for, and where its output
// goes.

#pragma once

#include <cstdint>
#include <vector>

#include "absl/functional/function_ref.h"
#include "speech/qev/neural_network_config.h"

namespace qev {

class LayerData {
 public:
  LayerData(const LayerData&) = delete;
  LayerData& operator=(const LayerData&) = delete;
  virtual ~LayerData() = default;

  // Values per batch and frame. Every input has the same width.
  int32_t input_size() const { return input_size_; }
  int32_t output_size() const { return output_size_; }

  // The connection ids that the layer waits for, in the order of its record.
  const std::vector<int32_t>& GetInputIds() const { return input_ids_; }
  bool HasInputId(int32_t connection_id) const;

  const std::vector<Connection>& GetOutputConnections() const { return output_connections_; }

  // The id must be one of the layer's. `data` is read in place, and replaces an earlier delivery.
  void SetInput(const float* data, int32_t connection_id);

  // Never true for a layer that lists an id twice.
  bool IsReady() const { return num_received_ == input_ids_.size(); }
  void ClearInputs();

  // What the caller fills directly, for the kinds that have such a buffer.
  virtual float* GetBuffer(int32_t* /*size*/) { return nullptr; }

 protected:
  struct Input {
    int32_t id;
    int32_t entry;  // In the record's per-connection arrays: the last one with this id.
    const float* received;
  };

  LayerData(int32_t input_size, int32_t output_size, const WeightedLayerConfig& config,
            const LayerConfig& record);

  // One for each distinct id, in ascending order, which is the order in which they are summed.
  const std::vector<Input>& inputs() const { return inputs_; }

  // Whether accept(entry) holds for the entry of each of them.
  bool AllInputs(absl::FunctionRef<bool(int32_t)> accept) const;

 private:
  // The first input whose id is not less.
  size_t FindInput(int32_t connection_id) const;

  int32_t input_size_;
  int32_t output_size_;
  std::vector<int32_t> input_ids_;
  std::vector<Input> inputs_;
  size_t num_received_ = 0;
  std::vector<Connection> output_connections_;
};

}  // namespace qev
