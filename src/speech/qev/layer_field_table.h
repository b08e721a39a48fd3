// The groups of fields that recur in the layer records.

#pragma once

#include <cstdint>
#include <string_view>

#include "speech/qev/field_table.h"
#include "speech/qev/layer_configs.h"

namespace qev {

// A layer record that names no version has this one.
inline constexpr uint16_t kAbsentLayerVersion = 1;

struct ObsoleteWeightIds {
  uint8_t floats;
  uint8_t uint8;
  uint8_t range;
};

// Wherever two fields form a range, the id given is the minimum's and the maximum has the next.
class LayerFieldTable : public FieldTable {
 public:
  // Starts with `n_inputs` and `n_outputs` as fields 1 and 2, `weight_type` and `version`.
  LayerFieldTable(const char* record_name, WeightedLayerConfig* layer, uint8_t weight_type_id,
                  uint8_t version_id);

  const Count& inputs() const { return inputs_; }
  const Count& outputs() const { return outputs_; }

  // `n_input_connections`, which is returned, and `input_connection_ids` under the next id.
  Count InputConnections(uint8_t id);

  // `stem` with the endings _min and _max.
  void Range(uint8_t id, std::string_view stem, DotRange* member);
  void Ranges(uint8_t id, std::string_view stem, DotRanges* member, const Count& count);

  // OBSOLETE_`stem`, and the same with the endings _uint8, _range_min and _range_max. Each array
  // has `size` elements in a version 1 record of its weight type, and otherwise none. The same goes
  // when `projection` points to a false `has_projection_matrix`.
  void Obsolete(ObsoleteWeightIds ids, std::string_view stem, ObsoleteWeights* member,
                const Count& size, Presence presence = Presence::kOptional,
                const bool* projection = nullptr);

 private:
  Count InVersion1(StorageType type, const Count& size, const bool* projection) const;

  WeightedLayerConfig* layer_;
  Count inputs_;
  Count outputs_;
};

}  // namespace qev
