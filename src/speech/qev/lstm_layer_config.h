// The record of an LSTM layer. What layer_configs.h says of the other records holds here too.

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "speech/dorix/data/input_stream.h"
#include "speech/qev/layer_configs.h"

namespace qev {

// In the order of the blocks of `input_biases`.
enum LstmGate { kOutputGate, kCellGate, kForgetGate, kInputGate };
inline constexpr std::array<LstmGate, 4> kLstmGates = {kOutputGate, kCellGate, kForgetGate,
                                                       kInputGate};
inline constexpr std::array<const char*, 4> kLstmGateNames = {"output", "cell", "forget", "input"};

// The weights of one gate: on the layer's inputs, on its previous output, and on the cell state.
struct LstmGateConfig {
  std::vector<QevMatrix> input_weight_matrices;         // Per connection, n_cells x n_inputs.
  std::unique_ptr<QevMatrix> recurrent_weights_matrix;  // n_cells x n_outputs.
  std::unique_ptr<QevMatrix> peephole_weights_matrix;   // n_cells. The cell gate has none.
  DotRanges input_dot;
  DotRange recurrent_dot;
  DotRange peephole_dot;

  ObsoleteWeights OBSOLETE_input_weights;
  ObsoleteWeights OBSOLETE_recurrent_weights;
  ObsoleteWeights OBSOLETE_peephole_weights;
  DotRange OBSOLETE_input_dot;
};

struct LstmLayerConfig : WeightedLayerConfig {
  bool Read(speech_data::InputStream* stream) override;

  // Nothing is known of the arrays of a gate that is not used.
  bool UsesGate(LstmGate gate) const { return gate != kForgetGate || !couple_input_forget_gates; }
  int NumUsedGates() const { return couple_input_forget_gates ? 3 : 4; }

  int32_t n_cells = 0;
  float cell_limit = 0;
  bool has_projection_matrix = false;
  bool couple_input_forget_gates = false;  // The forget gate is 1 less the input gate.
  std::array<LstmGateConfig, kLstmGates.size()> gates;
  PrimitiveArray<float> input_biases;                // n_cells for each used gate.
  PrimitiveArray<float> output_biases;               // n_outputs.
  std::unique_ptr<QevMatrix> output_weights_matrix;  // The projection, n_outputs x n_cells.
  DotRange output_weights_dot_block_output;

  ObsoleteWeights OBSOLETE_output_weights;
};

}  // namespace qev
