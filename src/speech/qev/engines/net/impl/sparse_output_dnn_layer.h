// A fully connected layer that computes only the units that the caller names in the layer's buffer.

#pragma once

#include "base/check.h"
#include "speech/qev/engines/net/impl/activation.h"
#include "speech/qev/engines/net/impl/products.h"
#include "speech/qev/engines/net/layer.h"
#include "speech/qev/utils/matrix_multiply.h"
#include "speech/qev/utils/quantization.h"
#include "speech/qev/utils/quantized_multiply.h"

namespace qev {

// Stage 0 sets each output to the bias of the unit that its index names, adds the product of the
// input with that unit's weights for each connection, and rectifies if asked. Stage 1 runs only
// for an activation with a stage of its own. Indices count the dense units, while places in the
// output are counted apart: with indices {7, 2, 7}, outputs 0 and 2 both hold unit 7, computed
// twice. The caller must have filled the indices before this layer computes.
template <typename Products>
class SparseOutputDnnLayer final : public Layer {
 public:
  using Config = SparseOutputDnnLayerConfig;

  // A softmax over some of the units would mean nothing, so that activation gives the raw sums.
  SparseOutputDnnLayer(const Config& config, const LayerSetup& setup)
      : Layer(config.base_config.n_inputs, config.n_sparse_outputs, config.base_config, setup),
        config_(config),
        activation_(
            config.base_config.activation == SOFTMAX ? LINEAR : config.base_config.activation,
            output_size(), setup) {}

  bool Init(const LayerSetup& setup) override {
    if (!REQUIRE(config_.base_config.version > 1)) return false;
    if (config_.base_config.activation == LOG_SOFTMAX) {
      LOG(ERROR) << "Check failed: config_.base_config.activation != "
                    "ActivationFunctionType::LOG_SOFTMAX "
                    "SparseOutputDnnLayer cannot have softmax activation.";
      return false;
    }
    setup.plan->CountLogLine();
    setup.plan->ReservePerFrame(&indices_, {max_batch_size(), output_size()},
                                ResourcePlan::OnResize::kKeepContents);
    if constexpr (kIsQuantized<Products>) {
      setup.plan->Reserve(&quantized_input_, {max_batch_size(), input_size()});
      setup.plan->Reserve(&gathered_column_, {input_size()});
    } else {
      factors_.Reserve(setup, 1, input_size());
    }
    // Biases and weights are checked against the dense count, not output_size(), since an index
    // may name any dense unit: with 10000 units and 8 outputs, biases[9999] must exist.
    return CheckBiases(config_.base_config.biases, GetDenseOutputCount()) &&
           AllInputs([&](int32_t entry) {
             // One more, for quantising the input.
             setup.plan->CountSteps(output_size() + int64_t{1}, input_size(), 1);
             return DenseWeights(entry).Check(Products::kWeightType);
           });
  }

  // The caller copies its int32 indices in with memcpy.
  float* GetBuffer(int32_t* size) override {
    return reinterpret_cast<float*>(GetSparseOutputBuffer(size));
  }

  int32_t GetNumStages() const override { return activation_.HasOwnStage() ? 2 : 1; }

  void ComputeStage(int32_t stage, const Step& step) override {
    if (stage == 0) return ComputeSparseOutputs(step);
    if (stage == 1) return activation_.Apply(step, GetOutputForFrame(step));
    UnexpectedStage(stage);
  }

 private:
  int32_t GetDenseOutputCount() const { return config_.base_config.n_outputs; }

  Weights DenseWeights(int32_t entry) const {
    return {MatrixAt(config_.base_config.weight_matrices, entry), input_size(),
            GetDenseOutputCount()};
  }

  // Laid out like the output.
  int32_t* GetSparseOutputBuffer(int32_t* size) const {
    *size = static_cast<int32_t>(FrameOffset(num_frames(), output_size()));
    return indices_.data();
  }

  const int32_t* GetSparseOutputIndices(int32_t frame, int32_t batch_index) const {
    CHECK(batch_index < max_batch_size());
    return indices_.data() + FrameOffset(frame, output_size()) + batch_index * output_size();
  }

  bool IsUnit(int32_t index) const { return index >= 0 && index < GetDenseOutputCount(); }

  bool CheckSparseOutputIndex(int32_t sparse_output_index) const {
    return REQUIRE(sparse_output_index >= 0) &&
           REQUIRE(sparse_output_index < GetDenseOutputCount());
  }

  // Calls visit(batch, index, output) for each output of each active batch.
  template <typename Visit>
  void ForEachOutput(const Step& step, Visit visit) const {
    step.ForEachActiveBatch([&](int32_t batch) {
      const int32_t* const indices = GetSparseOutputIndices(step.frame, batch);
      float* const outputs = GetOutputForFrame(step).RowData(batch);
      for (int32_t k = 0; k < output_size(); ++k) visit(batch, indices[k], outputs + k);
    });
  }

  void ComputeSparseOutputs(const Step& step) {
    // One shard does the whole stage, as the quantised input and the gathered column are single
    // buffers that several shards would overwrite for each other.
    if (!step.IsLastShard()) return;
    // A frame may hold millions of bad indices, so only the first is reported.
    bool reporting = true;
    ForEachOutput(step, [&](int32_t /*batch*/, int32_t index, float* output) {
      // After the first bad index `reporting` is false and the check is no longer called. With 100
      // units and indices {5, -1, 100}, only -1 is logged, and both it and 100 give 0.
      reporting = reporting && CheckSparseOutputIndex(index);
      *output = IsUnit(index) ? config_.base_config.biases[index] : 0;
    });
    ForEachInput(step, [&](const ConstMatrixView& input, int32_t entry) {
      // An input without columns adds nothing, and Weights::Floats must not be asked for a view of
      // an empty matrix.
      if (input.cols > 0) AddSparseProducts(step, input, DenseWeights(entry));
    });
    // This must follow the products of all connections, as rectifying a partial sum would lose a
    // negative part that later products should offset.
    activation_.RectifyIfAsked(GetOutputForFrame(step));
  }

  // In float, the products take the input by FlushTiny, as FloatProducts does.
  void AddSparseProducts(const Step& step, const ConstMatrixView& input, const Weights& weights) {
    // Init has refused any entry without a matrix, so this pointer is not null.
    const QuantizationType type = weights.matrix->quantization_type;
    ValueRange input_range;
    ConstMatrixView factors = input;
    if constexpr (kIsQuantized<Products>) {
      // All rows are quantised in one call, outside the loop over outputs, so they share
      // `input_range`, and each batch's bytes begin at batch * input.cols.
      QuantizeBatch(input.data, input.rows * input.cols, step.batch_count, step.batch_flags,
                    quantized_input_.data(), &input_range, type, kFullRange);
    } else {
      factors = factors_.Flush(step, input);
    }
    ForEachOutput(step, [&](int32_t batch, int32_t index, float* output) {
      // A bad index keeps the 0 that it was given. It must not reach the weights, where it would
      // address memory outside the matrix.
      if (!IsUnit(index)) return;
      // Each connection's product is formed apart and then added, so a bias of 0.5 with products
      // of 1.25 and -0.25 ends as 1.5.
      float product = 0;
      if constexpr (kIsQuantized<Products>) {
        QuantizedMatrixMultiply(false, false, false, 1, 1, input.cols,
                                weights.BytesOfOutput(index, gathered_column_.data()),
                                quantized_input_.data() + batch * input.cols, weights.range(),
                                input_range, &product, type);
      } else {
        MatrixMultiply(weights.matrix->by_columns(), weights.Floats({index, 1}), factors.Row(batch),
                       RowView(&product, 1));
      }
      *output += product;
    });
  }

  // Held by reference, so the description must outlive the layer.
  const Config& config_;
  Activation activation_;
  Buffer<int32_t> indices_;
  Buffer<uint8_t> quantized_input_;  // These two are only for quantised weights,
  Buffer<uint8_t> gathered_column_;
  FloatFactors factors_;  // and this one only for floats.
};

using FloatSparseOutputDnnLayer = SparseOutputDnnLayer<FloatProducts>;
using QuantizedSparseOutputDnnLayer = SparseOutputDnnLayer<QuantizedProducts>;

}  // namespace qev
