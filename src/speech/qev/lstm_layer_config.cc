/*
 * Builds the field table of an LSTM record and reads the record through it. kGateFields holds the
 * ids, and AddGate turns each row into the fields of one gate, with names made from the gate's.
 * LstmFields first declares the sizes and flags that the gates need, then runs AddGate on every
 * row, and last adds the biases and the projection, which belong to the layer as a whole.
 */
#include "speech/qev/lstm_layer_config.h"

#include <string>

#include "speech/qev/layer_field_table.h"

namespace qev {
namespace {

// The ids of the fields of one gate's weights on one source.
struct WeightIds {
  uint8_t matrix;
  uint8_t dot_range;
  ObsoleteWeightIds obsolete;
};

// The value of `gate`, not the row's position, selects the name and the entry of `gates`. The rows
// of kGateFields run in the reverse order of the enum.
struct GateFields {
  LstmGate gate;
  WeightIds input;
  // One range for the whole layer, whereas `input.dot_range` starts a pair of per-connection
  // arrays.
  uint8_t obsolete_input_dot_range;
  WeightIds recurrent;
  WeightIds peephole;
};

// clang-format off
constexpr GateFields kGateFields[] = {
    //            on the inputs               on the last output      on the cell state
    {kInputGate,  {83, 84, { 6, 14, 21}}, 57, {96, 65, { 7, 15, 23}}, {101, 73, {11, 17, 27}}},
    {kForgetGate, {86, 87, {33, 34, 35}}, 59, {97, 67, {45, 46, 47}}, {102, 75, {12, 18, 29}}},
    {kCellGate,   {89, 90, {37, 38, 39}}, 61, {98, 69, {49, 50, 51}}, {}},
    {kOutputGate, {92, 93, {41, 42, 43}}, 63, {99, 71, {53, 54, 55}}, {103, 77, {13, 19, 31}}},
};
// clang-format on

void AddGate(const GateFields& ids, const Count& cells, const Count& connections,
             LstmGateConfig* gate, LayerFieldTable* fields) {
  // For kInputGate this gives names such as input_to_input_weight_matrices,
  // recurrent_to_input_weights_matrix and input_gate_weights_matrix.
  const std::string name = kLstmGateNames[ids.gate];

  const std::string input = "input_to_" + name;
  // With 100 cells, 40 inputs and 64 outputs, each input matrix has 4000 values, the recurrent
  // matrix 6400 and the peephole matrix 100.
  const Count input_size = cells * fields->inputs();
  fields->Obsolete(ids.input.obsolete, input + "_weights", &gate->OBSOLETE_input_weights,
                   input_size);
  fields->Range(ids.obsolete_input_dot_range, "OBSOLETE_" + input + "_dot_input",
                &gate->OBSOLETE_input_dot);
  fields->Matrices(ids.input.matrix, input + "_weight_matrices", &gate->input_weight_matrices,
                   connections, input_size);
  fields->Ranges(ids.input.dot_range, input + "_dot_input", &gate->input_dot, connections);

  const std::string recurrent = "recurrent_to_" + name;
  const Count recurrent_size = cells * fields->outputs();
  fields->Obsolete(ids.recurrent.obsolete, recurrent + "_weights",
                   &gate->OBSOLETE_recurrent_weights, recurrent_size);
  fields->Matrix(ids.recurrent.matrix, recurrent + "_weights_matrix",
                 &gate->recurrent_weights_matrix, recurrent_size);
  fields->Range(ids.recurrent.dot_range, recurrent + "_dot_input", &gate->recurrent_dot);

  // The cell gate's row leaves its peephole ids at 0. Going on would declare fields under id 0,
  // and the maximum of the range under id 1, which is `n_inputs`.
  if (ids.gate == kCellGate) return;
  fields->Obsolete(ids.peephole.obsolete, name + "_gate_weights", &gate->OBSOLETE_peephole_weights,
                   cells);
  fields->Matrix(ids.peephole.matrix, name + "_gate_weights_matrix", &gate->peephole_weights_matrix,
                 cells);
  fields->Range(ids.peephole.dot_range, name + "_gate_dot_cell", &gate->peephole_dot);
}

LayerFieldTable LstmFields(LstmLayerConfig* lstm) {
  LayerFieldTable fields("LstmLayerConfig", lstm, /*weight_type_id=*/20, /*version_id=*/95);
  const Count cells = fields.Size(3, "n_cells", &lstm->n_cells);
  fields.Scalar(4, "cell_limit", &lstm->cell_limit);
  fields.Flag(5, "has_projection_matrix", &lstm->has_projection_matrix);
  fields.Flag(104, "couple_input_forget_gates", &lstm->couple_input_forget_gates);
  const Count connections = fields.InputConnections(81);

  // The coupling flag is no dependency: until it comes, it counts as false.
  const Count used_gates = {
      [lstm] { return lstm->NumUsedGates(); }, {}, "(this->couple_input_forget_gates ? 3 : 4)"};
  // With coupling, the forget gate has no input matrices and no per-connection ranges. The sizes
  // of its recurrent and peephole weights do not depend on the flag.
  const Count forget_connections = {
      [lstm] { return lstm->UsesGate(kForgetGate) ? lstm->n_input_connections : 0; },
      connections.dependencies, "this->couple_input_forget_gates ? 0 : this->n_input_connections"};
  for (const GateFields& ids : kGateFields) {
    AddGate(ids, cells, ids.gate == kForgetGate ? forget_connections : connections,
            &lstm->gates[ids.gate], &fields);
  }
  // For 100 cells this is 400 biases, or 300 with coupling. The forget block is then left out, and
  // the input block comes third instead of fourth.
  fields.Array(9, "input_biases", &lstm->input_biases, used_gates * cells);
  fields.Array(10, "output_biases", &lstm->output_biases, fields.outputs());

  Count projection = fields.outputs() * cells;
  // Replaces only the list of dependencies; the value and text stay those of the product. With two
  // entries, InVersion1 still puts the text in parentheses.
  projection.dependencies = {"n_cells", "n_outputs"};
  fields.Obsolete({8, 16, 25}, "output_weights", &lstm->OBSOLETE_output_weights, projection,
                  Presence::kOptional, &lstm->has_projection_matrix);
  fields.Matrix(100, "output_weights_matrix", &lstm->output_weights_matrix, projection);
  fields.Range(79, "output_weights_dot_block_output", &lstm->output_weights_dot_block_output);
  return fields;
}

}  // namespace

bool LstmLayerConfig::Read(speech_data::InputStream* stream) {
  return ReadByTable<LstmFields>(stream, this);
}

}  // namespace qev
