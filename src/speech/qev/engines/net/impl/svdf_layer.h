// A filter over time as a sum of `rank` separable ones for each output unit. Each filter projects
// the frame onto one value, remembers the last `memory_size` of them, and weighs those by age.
//
// Filter f belongs to unit f % n_outputs. The state is laid out [batch][filter][place], oldest
// first.

#pragma once

#include <algorithm>

#include "base/arithmetic.h"
#include "base/check.h"
#include "speech/qev/engines/net/impl/activation.h"
#include "speech/qev/engines/net/impl/products.h"
#include "speech/qev/engines/net/layer.h"
#include "speech/qev/utils/matrix_kernels.h"
#include "speech/qev/utils/matrix_multiply.h"
#include "speech/qev/utils/quantization.h"
#include "speech/qev/utils/quantized_multiply.h"

namespace qev {

// What a layer pays beside its products and steps: five stages, and a memory to push on, in 8 bits
// one filter's bytes at a time.
inline constexpr int64_t kFloatSvdfOperations = 2048;
inline constexpr int64_t kQuantizedSvdfOperations = 4096;

template <typename Products>
class SvdfLayer final : public Layer {
 public:
  using Config = SvdfLayerConfig;

  SvdfLayer(const Config& config, const LayerSetup& setup)
      : Layer(config.n_inputs, config.n_outputs, config, setup),
        config_(config),
        num_filters_(SaturateToInt32(int64_t{config.n_outputs} * config.rank)),
        time_weights_{config.time_weight_matrix.get(), config.memory_size, num_filters_},
        activation_(config.activation, config.n_outputs, setup) {}

  bool Init(const LayerSetup& setup) override {
    if (!CheckConfig()) return false;
    DeclareState(int64_t{num_filters_} * config_.memory_size);
    setup.plan->Reserve(&filter_values_, {max_batch_size(), num_filters_});
    setup.plan->CountSteps(num_filters_, config_.memory_size, 1);
    if constexpr (kIsQuantized<Products>) {
      // Room for a filter's bytes. Their product is of one value, for which gemmlowp is not used.
      setup.plan->Reserve(&shard_bytes_, {setup.num_shards, 2, config_.memory_size});
    }
    return AllInputs([&](int32_t entry) {
      const QevMatrix* const matrix = MatrixAt(config_.feature_weight_matrices, entry);
      return products_.Admit({matrix, input_size(), num_filters_}, setup);
    });
  }

  int32_t GetNumStages() const override { return config_.activation == LINEAR ? 4 : 5; }

  void ComputeStage(int32_t stage, const Step& step) override {
    if (stage == 0) return ProjectFeatures(step);
    if (stage == 1) return PushMemory(step);
    if (stage == 2) return FilterTime(step);
    if (stage == 3) return SumRanks(step);
    if (stage == 4) return activation_.Apply(step, GetOutputForFrame(step));
    UnexpectedStage(stage);
  }

 private:
  bool CheckConfig() const {
    if (!REQUIRE(config_.version > 1)) return false;
    if (config_.activation > SOFTMAX) {
      LOG(ERROR) << "Unexpected activation function: " << config_.activation;
      return false;
    }
    return REQUIRE(num_filters_ >= 1) && REQUIRE(config_.memory_size >= 1) &&
           time_weights_.Check(Products::kWeightType) && CheckBiases(config_.biases, output_size());
  }

  // The frame's projections, and after FilterTime the filters' results.
  MatrixView FilterValues(const Step& step) const {
    return DenseView(filter_values_.data(), step.batch_count, num_filters_);
  }

  // A row for each filter.
  MatrixView Memory(const Step& step, int32_t batch) const {
    return DenseView(GetState(0, step).RowData(batch), num_filters_, config_.memory_size);
  }

  void ProjectFeatures(const Step& step) {
    const Span filters = Products::Share(step, num_filters_);
    if (filters.count == 0) return;
    MatrixZero(FilterValues(step).Columns(filters));
    ForEachInput(step, [&](const ConstMatrixView& input, int32_t entry) {
      products_.Add(step, input, config_.feature_weight_matrices[entry], filters,
                    FilterValues(step));
    });
  }

  // In float, the memory is kept by FlushTiny, as it is a factor of the time filters' products.
  void PushMemory(const Step& step) {
    if (!step.IsLastShard()) return;
    step.ForEachActiveBatch([&](int32_t batch) {
      // One move ages all filters. What it carries from one into the next is then overwritten.
      const MatrixView memory = Memory(step, batch);
      std::copy(memory.data + 1, memory.RowData(num_filters_), memory.data);
      const MatrixView newest = FilterValues(step).Row(batch);
      if constexpr (!kIsQuantized<Products>) MatrixFlushTiny(newest, newest);
      for (int32_t f = 0; f < num_filters_; ++f) {
        memory.RowData(f)[memory.cols - 1] = newest.data[f];
      }
    });
    SetBiases(step, config_.biases.data(), {0, output_size()}, GetOutputForFrame(step));
  }

  void FilterTime(const Step& step) {
    const Span filters = step.Split(num_filters_);
    step.ForEachActiveBatch([&](int32_t batch) {
      const MatrixView memory = Memory(step, batch);
      float* const results = FilterValues(step).RowData(batch);
      for (int32_t f = filters.begin; f < filters.end(); ++f) {
        if constexpr (kIsQuantized<Products>) {
          results[f] = FilterQuantized(step.shard, memory.RowData(f), f);
        } else {
          MatrixMultiply(time_weights_.matrix->by_columns(), time_weights_.Floats({f, 1}),
                         memory.Row(f), RowView(results + f, 1));
        }
      }
    });
  }

  // Each filter's memory is quantised with a range of its own.
  float FilterQuantized(int32_t shard, const float* memory, int32_t filter) const {
    ValueRange memory_range;
    QuantizeWithPercentile(memory, config_.memory_size, ShardBytes(shard), &memory_range,
                           time_weights_.matrix->quantization_type, kFullRange);
    const uint8_t* const weights =
        time_weights_.BytesOfOutput(filter, ShardBytes(shard) + config_.memory_size);
    float result = 0;
    QuantizedMatrixMultiply(true, false, false, 1, 1, config_.memory_size, weights,
                            ShardBytes(shard), time_weights_.range(), memory_range, &result,
                            time_weights_.matrix->quantization_type);
    return result;
  }

  // A filter's quantised memory, and then room to gather its time weights.
  uint8_t* ShardBytes(int32_t shard) const {
    return shard_bytes_.data() + shard * 2 * config_.memory_size;
  }

  void SumRanks(const Step& step) {
    const Span units = step.Split(output_size());
    step.ForEachActiveBatch([&](int32_t batch) {
      const MatrixView sums = GetOutputForFrame(step).Row(batch).Columns(units);
      const MatrixView ranks =
          DenseView(FilterValues(step).RowData(batch), config_.rank, output_size()).Columns(units);
      for (int32_t r = 0; r < ranks.rows; ++r) MatrixAdd(sums, ranks.Row(r), sums);
    });
  }

  const Config& config_;
  const int32_t num_filters_;
  const Weights time_weights_;
  Activation activation_;
  Products products_;
  Buffer<float> filter_values_;
  Buffer<uint8_t> shard_bytes_;  // Only for quantised weights.
};

using FloatSvdfLayer = SvdfLayer<FloatProducts>;
using QuantizedSvdfLayer = SvdfLayer<QuantizedProducts>;

}  // namespace qev
