// Slides a bank of filters along the sum of the inputs, one value at a time, and keeps for each
// filter the largest result of each group of neighbouring positions, or 0 if that is larger.

#pragma once

#include "base/check.h"
#include "speech/qev/engines/net/impl/products.h"
#include "speech/qev/engines/net/layer.h"
#include "speech/qev/utils/matrix_kernels.h"

namespace qev {

// Each stage after the first reads the buffer that the one before filled: the inputs' sum, the
// patches cut from it, then the filters' outputs. The shards divide the stages along different
// dimensions, so a shard may read values that others wrote, and a stage can start only when all
// shards have ended the one before.
template <typename Products>
class ConvolutionLayer final : public Layer {
 public:
  using Config = ConvolutionLayerConfig;

  ConvolutionLayer(const Config& config, const LayerSetup& setup)
      : Layer(config.n_inputs, config.n_outputs, config, setup),
        config_(config),
        positions_(config.n_convolutions),
        length_(config.filter_dimension),
        filters_(config.n_filters),
        pooling_(config.pooling_dimension) {}

  bool Init(const LayerSetup& setup) override {
    setup.plan->Reserve(&input_sum_, {max_batch_size(), input_size()});
    setup.plan->Reserve(&patches_, {max_batch_size(), positions_, length_});
    setup.plan->Reserve(&filter_outputs_, {max_batch_size(), positions_, filters_});
    setup.plan->CountSteps(config_.n_input_connections + 1, input_size(), 0);
    // The order matters, as pooling_ must be known to be at least 1 before it divides. With 40
    // positions, a pooling of 4 and 8 filters there are 10 groups of 8 values, so output_size()
    // must be 80. The last window starts at positions_ - 1, so 40 positions of length 3 need 42
    // input values. The sums and products are in 64 bits lest a large config wraps round and
    // passes.
    return REQUIRE(pooling_ >= 1) && REQUIRE(positions_ % pooling_ == 0) &&
           REQUIRE(int64_t{output_size()} * pooling_ == int64_t{filters_} * positions_) &&
           REQUIRE(int64_t{positions_} + length_ - 1 <= input_size()) &&
           CheckBiases(config_.biases, filters_) &&
           products_.Admit({config_.filter_matrix.get(), length_, filters_}, setup, positions_);
  }

  int32_t GetNumStages() const override { return 4; }

  void ComputeStage(int32_t stage, const Step& step) override {
    if (stage == 0) return SumInputs(step);
    if (stage == 1) return ExtractPatches(step);
    if (stage == 2) return ApplyFilters(step);
    if (stage == 3) return PoolFilterOutputs(step);
    UnexpectedStage(stage);
  }

 private:
  // The one activation that does anything here: it caps the output at 1.
  static constexpr uint32_t kCappedActivation = 6;

  MatrixView InputSum(const Step& step) const {
    return DenseView(input_sum_.data(), step.batch_count, input_size());
  }

  // These two have a row for each position of each batch.
  MatrixView Patches(const Step& step) const {
    return DenseView(patches_.data(), step.batch_count * positions_, length_);
  }
  MatrixView FilterOutputs(const Step& step) const {
    return DenseView(filter_outputs_.data(), step.batch_count * positions_, filters_);
  }

  void SumInputs(const Step& step) {
    const Span columns = step.Split(input_size());
    const MatrixView sum = InputSum(step).Columns(columns);
    MatrixZero(sum);
    ForEachInput(step, [&](const ConstMatrixView& input, int32_t /*entry*/) {
      MatrixAdd(sum, input.Columns(columns), sum);
    });
  }

  void ExtractPatches(const Step& step) {
    const Span own = step.Split(positions_);
    if (own.count == 0) return;
    step.ForEachActiveBatch([&](int32_t batch) {
      // Rows that overlap, each one value further on.
      const ConstMatrixView windows{InputSum(step).RowData(batch), positions_, length_, 1};
      // With 40 positions, the patches of batch 2 start at row 80. An inactive batch keeps stale
      // patches; PoolFilterOutputs skips what comes of them.
      MatrixCopy(windows.Rows(own),
                 Patches(step).Rows({batch * positions_ + own.begin, own.count}));
    });
  }

  void ApplyFilters(const Step& step) {
    const Span rows = Products::Share(step, step.batch_count * positions_);
    if (rows.count == 0) return;
    const MatrixView outputs = FilterOutputs(step).Rows(rows);
    const ConstMatrixView biases_in_every_row{config_.biases.data(), rows.count, filters_, 0};
    // The products are added to what is already here, so the biases go first, and overwrite the
    // outputs of the last frame.
    MatrixCopy(biases_in_every_row, outputs);
    products_.Add(step, Patches(step).Rows(rows), *config_.filter_matrix, {0, filters_}, outputs);
  }

  // An inactive batch gets zeros.
  void PoolFilterOutputs(const Step& step) {
    const int32_t groups_per_batch = positions_ / pooling_;
    const MatrixView pooled =
        DenseView(GetOutputForFrame(step).data, step.batch_count * groups_per_batch, filters_);
    const Span groups = step.Split(pooled.rows);
    // The zeros serve twice: as the output of inactive batches, and as the floor of 0 from which
    // the maximum starts.
    MatrixZero(pooled.Rows(groups));
    for (int32_t group = groups.begin; group < groups.end(); ++group) {
      // With 10 groups per batch and a pooling of 4, group 13 belongs to batch 1 and takes the
      // largest of rows 52 to 55. No group straddles two batches, as Init requires positions_ to
      // be a multiple of pooling_.
      if (step.batch_flags[group / groups_per_batch] == 0) continue;
      const MatrixView largest = pooled.Row(group);
      for (int32_t i = 0; i < pooling_; ++i) {
        MatrixMaxElementwise(largest, FilterOutputs(step).Row(group * pooling_ + i), largest);
      }
      if (config_.activation == kCappedActivation) MatrixMinScalar(largest, largest, 1);
    }
  }

  // Held by reference and read in every frame, so the config must outlive the layer.
  const Config& config_;
  const int32_t positions_;
  const int32_t length_;
  const int32_t filters_;
  const int32_t pooling_;
  Products products_;
  Buffer<float> input_sum_;
  Buffer<float> patches_;
  Buffer<float> filter_outputs_;
};

using FloatConvolutionLayer = ConvolutionLayer<FloatProducts>;
using QuantizedConvolutionLayer = ConvolutionLayer<QuantizedProducts>;

}  // namespace qev
