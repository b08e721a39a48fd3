// A layer whose inputs are ids, carried as floats: activation(biases + the rows that they select).

#pragma once

#include <cmath>
#include <cstdint>

#include "base/check.h"
#include "speech/qev/engines/net/impl/activation.h"
#include "speech/qev/engines/net/impl/products.h"
#include "speech/qev/engines/net/layer.h"
#include "speech/qev/utils/matrix_kernels.h"
#include "speech/qev/utils/quantization.h"

namespace qev {

template <typename Products>
class EmbeddingLayer final : public Layer {
 public:
  using Config = EmbeddingLayerConfig;

  EmbeddingLayer(const Config& config, const LayerSetup& setup)
      : Layer(config.n_sparse_inputs, config.base_config.n_outputs, config.base_config, setup),
        config_(config),
        activation_(config.base_config.activation, output_size(), setup) {}

  bool Init(const LayerSetup& setup) override {
    setup.plan->CountLogLine();
    if constexpr (kIsQuantized<Products>) {
      setup.plan->Reserve(&gathered_row_, {output_size()});
      setup.plan->Reserve(&dequantized_row_, {output_size()});
    }
    return REQUIRE(config_.base_config.version > 1) &&
           CheckBiases(config_.base_config.biases, output_size()) && AllInputs([&](int32_t entry) {
             setup.plan->CountSteps(input_size(), 1, output_size());
             if (!Table(entry).Check(Products::kWeightType)) return false;
             if (RowIsScattered(Table(entry))) {
               setup.plan->CountScatteredReads(CappedProduct({input_size(), output_size()}));
             }
             return true;
           });
  }

  int32_t GetNumStages() const override { return activation_.HasOwnStage() ? 2 : 1; }

  void ComputeStage(int32_t stage, const Step& step) override {
    if (stage == 0) return AccumulateEmbeddings(step);
    if (stage == 1) return activation_.Apply(step, GetOutputForFrame(step));
    UnexpectedStage(stage);
  }

 private:
  int32_t GetDenseInputCount() const { return config_.base_config.n_inputs; }

  Weights Table(int32_t entry) const {
    return {MatrixAt(config_.base_config.weight_matrices, entry), GetDenseInputCount(),
            output_size()};
  }

  // Whether the row of an id has each value in a cache line of its own: that of a table stored by
  // columns, whose columns are longer than a line. Ids then spread a run all over the table.
  bool RowIsScattered(const Weights& table) const {
    constexpr int64_t kCacheLineBytes = 64;
    return table.matrix->by_columns() &&
           GetDenseInputCount() *
                   static_cast<int64_t>(QevMatrix::ElementSize(Products::kWeightType)) >=
               kCacheLineBytes;
  }

  // The id is still a double, as it may be anything.
  bool CheckSparseInputIndex(double sparse_input_index) const {
    return REQUIRE(sparse_input_index >= 0) && REQUIRE(sparse_input_index < GetDenseInputCount());
  }

  void AccumulateEmbeddings(const Step& step) {
    const Span units = Products::Share(step, output_size());
    if (units.count == 0) return;
    SetBiases(step, config_.base_config.biases.data(), units, GetOutputForFrame(step));
    const MatrixView sums = GetOutputForFrame(step).Columns(units);

    // A frame may hold millions of bad ids, so one shard reports the first.
    bool reporting = units.begin == 0;
    ForEachInput(step, [&](const ConstMatrixView& ids, int32_t entry) {
      step.ForEachActiveBatch([&](int32_t batch) {
        for (int32_t i = 0; i < ids.cols; ++i) {
          const double id = std::trunc(ids.RowData(batch)[i] + 0.5);
          if (id >= 0 && id < GetDenseInputCount()) {
            AddRow(Table(entry), static_cast<int32_t>(id), units, sums.Row(batch));
          } else if (reporting) {
            reporting = CheckSparseInputIndex(id);
          }
        }
      });
    });
    activation_.RectifyIfAsked(sums);
  }

  void AddRow(const Weights& table, int32_t id, Span units, const MatrixView& sums) {
    if constexpr (kIsQuantized<Products>) {
      Dequantize(table.BytesOfInput(id, gathered_row_.data()), units.count, dequantized_row_.data(),
                 table.matrix->quantization_type, table.range());
      MatrixAdd(sums, RowView(dequantized_row_.data(), units.count), sums);
    } else if (table.matrix->by_columns()) {
      MatrixAddColumnMajor(sums, table.Floats({id, 1}, units), sums);
    } else {
      MatrixAdd(sums, table.Floats({id, 1}, units), sums);
    }
  }

  const Config& config_;
  Activation activation_;
  Buffer<uint8_t> gathered_row_;  // These two are only for quantised tables.
  Buffer<float> dequantized_row_;
};

using FloatEmbeddingLayer = EmbeddingLayer<FloatProducts>;
using QuantizedEmbeddingLayer = EmbeddingLayer<QuantizedProducts>;

}  // namespace qev
