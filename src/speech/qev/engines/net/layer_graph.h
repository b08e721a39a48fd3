// The layers of a network, the proof that they fit together, and the walk that runs them.

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "speech/qev/engines/net/layer.h"

namespace qev {

class LayerGraph {
 public:
  // Null, after logging, when the id is taken. In the order in which the layers are stored.
  Layer* Add(std::unique_ptr<Layer> layer);

  // Follows the last Add, with the network's widths. False, after logging why, if it cannot run.
  bool Connect(int32_t input_size, int32_t output_size);

  // By ascending id.
  const std::map<int32_t, std::unique_ptr<Layer>>& layers() const { return layers_; }
  const Layer& output_layer() const { return *output_layer_; }

  // After Connect: the place of each layer in the order of Add, for the layers in the order in
  // which every walk runs them. That order is the same in every walk, for only an input layer can
  // keep what it receives after its run, and it runs first whatever it holds.
  std::vector<size_t> RunOrder() const;

  // Calls run(layer) for the input layers and then, breadth first, for each layer that becomes
  // ready. `run` must clear the layer's inputs. What a layer receives after its run, through a
  // cycle, it keeps for the next walk.
  template <typename Run>
  void Walk(const float* input, Run run) {
    queue_.clear();
    for (Layer* const layer : input_layers_) {
      layer->SetInput(input, layer->GetInputIds().front());
      run(layer);
      queue_.push_back(layer);
    }
    // An index, as the queue grows on the way.
    for (size_t next = 0; next < queue_.size(); ++next) {
      const Layer* const sender = queue_[next];
      for (const Connection& connection : sender->GetOutputConnections()) {
        Layer* const receiver = layers_.at(connection.to).get();
        receiver->SetInput(sender->GetOutput(), connection.id);
        if (!receiver->IsReady()) continue;
        run(receiver);
        queue_.push_back(receiver);
      }
    }
  }

 private:
  bool FindInputLayers();
  bool FindOutputLayer();
  bool CheckConnection(const Layer& sender, const Connection& connection) const;
  bool CheckConnections() const;
  bool CheckOuterWidths(int32_t input_size, int32_t output_size) const;

  std::map<int32_t, std::unique_ptr<Layer>> layers_;
  std::map<int32_t, size_t> places_;  // By id.
  std::vector<Layer*> input_layers_;
  Layer* output_layer_ = nullptr;
  std::vector<Layer*> queue_;
};

}  // namespace qev
