/*
 * Adds groups of related fields to a FieldTable, so that a table function can declare each group
 * with one call. The constructor declares the two sizes from which callers form products, and
 * keeps the layer pointer that InVersion1 needs to decide whether an old weight array has
 * elements.
 */
#include "speech/qev/layer_field_table.h"

#include <string>

namespace qev {

// The base is built first, so the initializers can already call Size.
LayerFieldTable::LayerFieldTable(const char* record_name, WeightedLayerConfig* layer,
                                 uint8_t weight_type_id, uint8_t version_id)
    : FieldTable(record_name),
      layer_(layer),
      inputs_(Size(1, "n_inputs", &layer->n_inputs)),
      outputs_(Size(2, "n_outputs", &layer->n_outputs)) {
  Scalar(weight_type_id, "weight_type", &layer->weight_type);
  // The member's own default is 2. The absent value of 1 lets a record without a version have old
  // weight arrays.
  Version(version_id, &layer->version, kAbsentLayerVersion);
}

Count LayerFieldTable::InputConnections(uint8_t id) {
  Count connections = Size(id, "n_input_connections", &layer_->n_input_connections);
  Array(id + 1, "input_connection_ids", &layer_->input_connection_ids, connections);
  return connections;
}

void LayerFieldTable::Range(uint8_t id, std::string_view stem, DotRange* member) {
  Scalar(id, std::string(stem) + "_min", &member->min);
  Scalar(id + 1, std::string(stem) + "_max", &member->max);
}

void LayerFieldTable::Ranges(uint8_t id, std::string_view stem, DotRanges* member,
                             const Count& count) {
  Array(id, std::string(stem) + "_min", &member->min, count);
  Array(id + 1, std::string(stem) + "_max", &member->max, count);
}

void LayerFieldTable::Obsolete(ObsoleteWeightIds ids, std::string_view stem,
                               ObsoleteWeights* member, const Count& size, Presence presence,
                               const bool* projection) {
  const std::string name = "OBSOLETE_" + std::string(stem);
  // The two arrays ask for different weight types, so at most one has a size above 0. `presence`
  // covers both arrays but not the range.
  Array(ids.floats, name, &member->floats, InVersion1(TYPE_FLOAT, size, projection), presence);
  Array(ids.uint8, name + "_uint8", &member->uint8, InVersion1(TYPE_UINT8, size, projection),
        presence);
  Scalar(ids.range, name + "_range_min", &member->range_min);
  Scalar(ids.range + 1, name + "_range_max", &member->range_max);
}

Count LayerFieldTable::InVersion1(StorageType type, const Count& size,
                                  const bool* projection) const {
  Count count;
  // Looks at the weight type and version when the count is evaluated, not when it is made. It
  // captures the layer pointer instead of `this`, because table functions return the table by
  // value.
  count.value = [layer = layer_, type, projection, size = size.value] {
    const bool wanted = projection == nullptr || *projection;
    return wanted && layer->weight_type == type && layer->version <= 1 ? size() : 0;
  };

  count.dependencies = size.dependencies;
  count.dependencies.insert(count.dependencies.begin(), "weight_type");
  // Spells out the lambda's condition, so the two have to change together.
  count.text = "(";
  if (projection != nullptr) {
    count.dependencies.insert(count.dependencies.begin(), "has_projection_matrix");
    count.text += "this->has_projection_matrix && ";
  }
  // A size with several dependencies is taken for a product and gets its own parentheses.
  const bool is_product = size.dependencies.size() > 1;
  count.text.append("this->weight_type == ")
      .append(type == TYPE_FLOAT ? "TYPE_FLOAT" : "TYPE_UINT8")
      .append(" && this->version <= 1) ? ")
      .append(is_product ? "(" + size.text + ")" : size.text)
      .append(" : 0");
  return count;
}

}  // namespace qev
