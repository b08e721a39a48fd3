/*
 * Keeps which inputs a layer waits for and which have arrived. The constructor sorts the distinct
 * connection ids, lookups search that order by bisection, and SetInput and ClearInputs maintain
 * the count that decides readiness.
 */
#include "speech/qev/engines/net/layer_data.h"

#include <algorithm>
#include <map>

#include "base/check.h"

namespace qev {

LayerData::LayerData(int32_t input_size, int32_t output_size, const WeightedLayerConfig& config,
                     const LayerConfig& record)
    : input_size_(input_size),
      output_size_(output_size),
      output_connections_(record.connections.begin(),
                          record.connections.begin() + record.n_connections) {
  // The map sorts the ids and keeps the last entry of a repeated one: ids 7, 3, 7 give input 3
  // with entry 1 and input 7 with entry 2, while input_ids_ holds all three.
  std::map<int32_t, int32_t> entry_by_id;
  for (int32_t entry = 0; entry < config.n_input_connections; ++entry) {
    input_ids_.push_back(config.input_connection_ids[entry]);
    entry_by_id[input_ids_.back()] = entry;
  }
  for (const auto& [id, entry] : entry_by_id) inputs_.push_back({id, entry, nullptr});
}

bool LayerData::AllInputs(absl::FunctionRef<bool(int32_t)> accept) const {
  return std::all_of(inputs_.begin(), inputs_.end(),
                     [&](const Input& input) { return accept(input.entry); });
}

size_t LayerData::FindInput(int32_t connection_id) const {
  const auto is_before = [=](const Input& input) { return input.id < connection_id; };
  return std::partition_point(inputs_.begin(), inputs_.end(), is_before) - inputs_.begin();
}

bool LayerData::HasInputId(int32_t connection_id) const {
  const size_t index = FindInput(connection_id);
  return index < inputs_.size() && inputs_[index].id == connection_id;
}

void LayerData::SetInput(const float* data, int32_t connection_id) {
  CHECK(HasInputId(connection_id));
  Input& input = inputs_[FindInput(connection_id)];
  // A repeated delivery replaces the pointer without counting twice, or the layer could seem ready
  // with an input missing.
  if (input.received == nullptr) ++num_received_;
  input.received = data;
}

void LayerData::ClearInputs() {
  for (Input& input : inputs_) input.received = nullptr;
  num_received_ = 0;
}

}  // namespace qev
