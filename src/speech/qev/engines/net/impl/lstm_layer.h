// Long short-term memory with peepholes, and optionally with coupled input and forget gates, a
// clipped cell state and a projected output. An inactive batch keeps its state and its output.

#pragma once

#include <algorithm>

#include "base/check.h"
#include "speech/qev/engines/net/impl/products.h"
#include "speech/qev/engines/net/layer.h"
#include "speech/qev/flush_tiny.h"
#include "speech/qev/utils/matrix_kernels.h"
#include "speech/qev/utils/quantization.h"

namespace qev {

// The steps, of no inputs to the cells, that the gates' activations and the cells' update count: a
// dozen kernels' calls, and some 30 ns a cell beside the products.
inline constexpr int64_t kLstmCellSteps = 2;

template <typename Products>
class LstmLayer final : public Layer {
 public:
  using Config = LstmLayerConfig;

  LstmLayer(const Config& config, const LayerSetup& setup)
      : Layer(config.n_inputs, config.n_outputs, config, setup),
        config_(config),
        n_cells_(config.n_cells) {
    DeclareState(n_cells_);
    DeclareState(config.n_outputs);
  }

  bool Init(const LayerSetup& setup) override {
    setup.plan->Reserve(&blocks_, {kNumBlocks, max_batch_size(), n_cells_});
    setup.plan->Reserve(&peepholes_, {kLstmGates.size(), n_cells_});
    setup.plan->CountSteps(kLstmCellSteps, 0, n_cells_);
    const auto init_gate = [&](LstmGate gate) {
      return !config_.UsesGate(gate) || (InitGate(gate, setup) && InitPeephole(gate, setup));
    };
    return REQUIRE(config_.version > 1) &&
           CheckBiases(config_.input_biases, int64_t{n_cells_} * config_.NumUsedGates()) &&
           std::all_of(kLstmGates.begin(), kLstmGates.end(), init_gate) && InitProjection(setup);
  }

  int32_t GetNumStages() const override { return 2; }

  void ComputeStage(int32_t stage, const Step& step) override {
    if (stage == 0) return ComputeCellStage(step);
    if (stage == 1) return ComputeOutputStage(step);
    UnexpectedStage(stage);
  }

 private:
  enum { kCellState, kOutputState };

  // Each block has n_cells values for each batch. There is one for each gate, and this one, which
  // is scratch until it takes the cells' output.
  static constexpr int kCellOutput = kLstmGates.size();
  static constexpr int kNumBlocks = kCellOutput + 1;

  // All gates weigh the same quantised values, so their matrices must agree in type
  // with the output gate's, which is admitted first.
  bool AdmitGateMatrix(const QevMatrix* matrix, const QevMatrix* of_output_gate, int32_t width,
                       const LayerSetup& setup) {
    return products_.Admit({matrix, width, n_cells_}, setup) &&
           (!kIsQuantized<Products> ||
            REQUIRE_EQ(matrix->quantization_type, of_output_gate->quantization_type));
  }

  bool InitGate(LstmGate gate, const LayerSetup& setup) {
    const LstmGateConfig& own = config_.gates[gate];
    const LstmGateConfig& first = config_.gates[kOutputGate];
    return AdmitGateMatrix(own.recurrent_weights_matrix.get(), first.recurrent_weights_matrix.get(),
                           output_size(), setup) &&
           AllInputs([&](int32_t entry) {
             return AdmitGateMatrix(MatrixAt(own.input_weight_matrices, entry),
                                    MatrixAt(first.input_weight_matrices, entry), input_size(),
                                    setup);
           });
  }

  bool InitPeephole(LstmGate gate, const LayerSetup& setup) {
    if (gate == kCellGate) return true;
    const Weights weights{config_.gates[gate].peephole_weights_matrix.get(), 1, n_cells_};
    setup.plan->WhenAllocated([this, gate, weights] {
      if constexpr (kIsQuantized<Products>) {
        Dequantize(weights.matrix->values<uint8_t>(), n_cells_, Peephole(gate),
                   weights.matrix->quantization_type, weights.range());
        FlushTiny(Peephole(gate), n_cells_);
      } else {
        std::copy_n(weights.matrix->values<float>(), n_cells_, Peephole(gate));
      }
    });
    return weights.Check(Products::kWeightType);
  }

  bool InitProjection(const LayerSetup& setup) {
    if (!config_.has_projection_matrix) return REQUIRE_EQ(config_.n_outputs, config_.n_cells);
    setup.plan->Reserve(&projected_, {max_batch_size(), output_size()});
    return CheckBiases(config_.output_biases, output_size()) &&
           products_.Admit({config_.output_weights_matrix.get(), n_cells_, output_size()}, setup);
  }

  float* Peephole(LstmGate gate) const { return peepholes_.data() + gate * n_cells_; }

  MatrixView Block(int block, const Step& step) const {
    return DenseView(blocks_.data() + FrameOffset(block, n_cells_), step.batch_count, n_cells_);
  }

  void ComputeCellStage(const Step& step) {
    const Span cells = Products::Share(step, n_cells_);
    if (cells.count == 0) return;
    const float* biases = config_.input_biases.data();
    for (const LstmGate gate : kLstmGates) {
      if (!config_.UsesGate(gate)) continue;
      const LstmGateConfig& weights = config_.gates[gate];
      const MatrixView sums = Block(gate, step);
      SetBiases(step, biases, cells, sums);
      biases += n_cells_;
      ForEachInput(step, [&](const ConstMatrixView& input, int32_t entry) {
        products_.Add(step, input, weights.input_weight_matrices[entry], cells, sums);
      });
      products_.Add(step, GetState(kOutputState, step), *weights.recurrent_weights_matrix, cells,
                    sums);
    }
    step.ForEachActiveBatch([&](int32_t batch) { UpdateCells(step, batch, cells); });
  }

  // Turns the gates' sums into their activations, the new cell state and the cells' output.
  //
  // The cells are kept by FlushTiny, as they are factors of the peepholes' and the forget gate's
  // products. The gates need no flush: a sigmoid of a clipped sum is at least 9e-14, and a tanh is
  // 0 or at least 2e-8.
  void UpdateCells(const Step& step, int32_t batch, Span cells) {
    const auto own = [&](int block) { return Block(block, step).Row(batch).Columns(cells); };
    const MatrixView state = GetState(kCellState, step).Row(batch).Columns(cells);
    const MatrixView output = own(kCellOutput);
    const auto open = [&](LstmGate gate) {
      MatrixScaleColumnsAdd(Peephole(gate) + cells.begin, cells.count, state, own(gate), output);
      MatrixSigmoid(output, own(gate));
    };

    open(kInputGate);
    if (config_.couple_input_forget_gates) {
      MatrixOneMinus(own(kInputGate), own(kForgetGate));
    } else {
      open(kForgetGate);
    }
    const MatrixView cell_input = own(kCellGate);
    MatrixTanh(cell_input, cell_input);
    MatrixMultiplyElementwise(own(kInputGate), cell_input, cell_input);
    MatrixMultiplyElementwise(own(kForgetGate), state, state);
    MatrixAdd(state, cell_input, state);
    if (config_.cell_limit > 0) {
      MatrixMinScalar(state, state, config_.cell_limit);
      MatrixMaxScalar(state, state, -config_.cell_limit);
    }
    MatrixFlushTiny(state, state);
    open(kOutputGate);
    MatrixTanh(state, output);
    MatrixMultiplyElementwise(own(kOutputGate), output, output);
  }

  void ComputeOutputStage(const Step& step) {
    const Span units = Products::Share(step, output_size());
    if (units.count == 0) return;
    MatrixView result = Block(kCellOutput, step);
    if (config_.has_projection_matrix) {
      result = DenseView(projected_.data(), step.batch_count, output_size());
      SetBiases(step, config_.output_biases.data(), units, result);
      products_.Add(step, Block(kCellOutput, step), *config_.output_weights_matrix, units, result);
    }
    step.ForEachActiveBatch([&](int32_t batch) {
      const MatrixView own = result.Row(batch).Columns(units);
      MatrixCopy(own, GetState(kOutputState, step).Row(batch).Columns(units));
      MatrixCopy(own, GetOutputForFrame(step).Row(batch).Columns(units));
    });
  }

  const Config& config_;
  const int32_t n_cells_;
  Products products_;
  Buffer<float> blocks_;
  Buffer<float> peepholes_;  // As floats, n_cells for each gate.
  Buffer<float> projected_;
};

using FloatLstmLayer = LstmLayer<FloatProducts>;
using QuantizedLstmLayer = LstmLayer<QuantizedProducts>;

}  // namespace qev
