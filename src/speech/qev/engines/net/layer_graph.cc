/*
 * Stores layers by id and proves, before anything runs, that the connections between them can be
 * walked. Connect finds the input layers and the output layer, then checks the connections and the
 * outer widths. RunOrder replays the walk by counting deliveries instead of passing data, so a
 * change to how Walk decides readiness must be made in both places.
 */
#include "speech/qev/engines/net/layer_graph.h"

#include <set>
#include <utility>

#include "base/check.h"

namespace qev {
namespace {

bool Refuse(const Layer& layer, const char* reason, int32_t number) {
  LOG(ERROR) << "Layer " << layer.GetId() << " " << reason << " " << number << ".";
  return false;
}

}  // namespace

Layer* LayerGraph::Add(std::unique_ptr<Layer> layer) {
  // Indexing creates an empty slot for a new id, so a filled slot means that the id is taken.
  std::unique_ptr<Layer>& place = layers_[layer->GetId()];
  if (place != nullptr) {
    LOG(ERROR) << "Conflicting layer id exists.";
    return nullptr;
  }
  place = std::move(layer);
  // The size is read before the insertion, so the first layer gets place 0.
  places_.emplace(place->GetId(), places_.size());
  return place.get();
}

std::vector<size_t> LayerGraph::RunOrder() const {
  // As Walk runs them: a layer runs once it has received as many inputs as it has ids, and each
  // input comes from one source, which runs at most once.
  std::vector<const Layer*> ran(input_layers_.begin(), input_layers_.end());
  std::map<int32_t, size_t> received;  // By id.
  for (size_t next = 0; next < ran.size(); ++next) {
    for (const Connection& connection : ran[next]->GetOutputConnections()) {
      const Layer& receiver = *layers_.at(connection.to);
      size_t& count = received[connection.to];
      // A receiver with ids 4 and 9 is passed over at the first delivery and joins the order at
      // the second.
      if (++count != receiver.GetInputIds().size()) continue;
      count = 0;
      ran.push_back(&receiver);
    }
  }
  std::vector<size_t> order;
  order.reserve(ran.size());
  for (const Layer* layer : ran) order.push_back(places_.at(layer->GetId()));
  return order;
}

bool LayerGraph::Connect(int32_t input_size, int32_t output_size) {
  // With one source for each input no layer runs twice in a walk, so a walk allocates nothing.
  queue_.reserve(layers_.size());
  // The order matters: CheckConnections starts from the input layers that FindInputLayers
  // collects, and CheckOuterWidths dereferences the output layer, which FindOutputLayer proves to
  // exist.
  return REQUIRE(!layers_.empty()) && FindInputLayers() && FindOutputLayer() &&
         CheckConnections() && CheckOuterWidths(input_size, output_size);
}

bool LayerGraph::FindInputLayers() {
  for (const auto& [id, layer] : layers_) {
    if ((layer->GetLayerMode() & kInputLayerMode) == 0) continue;
    if (layer->GetInputIds().empty()) {
      LOG(ERROR) << "Input layer " << id << " has no input connection ids.";
      return false;
    }
    input_layers_.push_back(layer.get());
  }
  return true;
}

bool LayerGraph::FindOutputLayer() {
  for (const auto& [id, layer] : layers_) {
    if ((layer->GetLayerMode() & kOutputLayerMode) == 0) continue;
    // A second layer with the output mode is refused here, as output_layer_ is then already set.
    if (!REQUIRE(output_layer_ == nullptr)) return false;
    output_layer_ = layer.get();
  }
  if (output_layer_ == nullptr) LOG(ERROR) << "The network has no output layer.";
  return output_layer_ != nullptr;
}

bool LayerGraph::CheckConnection(const Layer& sender, const Connection& connection) const {
  const auto entry = layers_.find(connection.to);
  if (entry == layers_.end()) return Refuse(sender, "feeds the missing layer", connection.to);
  const Layer& receiver = *entry->second;
  if (&receiver == &sender) return Refuse(sender, "feeds itself through connection", connection.id);
  if (!receiver.HasInputId(connection.id)) {
    return Refuse(receiver, "does not list connection", connection.id);
  }
  if (sender.output_size() != receiver.input_size()) {
    return Refuse(sender, "does not have the width of the input of layer", connection.to);
  }
  return true;
}

bool LayerGraph::CheckConnections() const {
  std::set<std::pair<int32_t, int32_t>> fed;  // Layer id and connection id.
  for (const Layer* layer : input_layers_) {
    // The network's input takes the first id of an input layer, so a connection that also feeds
    // that id counts as a second source.
    fed.emplace(layer->GetId(), layer->GetInputIds().front());
  }
  for (const auto& [id, layer] : layers_) {
    for (const Connection& connection : layer->GetOutputConnections()) {
      // This comes first because it proves that the receiver exists, which the lookup by at()
      // below relies on.
      if (!CheckConnection(*layer, connection)) return false;
      if (!fed.emplace(connection.to, connection.id).second) {
        return Refuse(*layers_.at(connection.to), "has two sources for connection", connection.id);
      }
    }
  }
  return true;
}

bool LayerGraph::CheckOuterWidths(int32_t input_size, int32_t output_size) const {
  for (const Layer* layer : input_layers_) {
    if (layer->input_size() != input_size) {
      return Refuse(*layer, "does not take the network's input width", input_size);
    }
  }
  return output_layer_->output_size() == output_size ||
         Refuse(*output_layer_, "does not give the network's output width", output_size);
}

}  // namespace qev
