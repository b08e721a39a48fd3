#include "speech/qev/engines/net/impl/products.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "speech/qev/utils/matrix_kernels.h"
#include "speech/qev/utils/matrix_multiply.h"
#include "speech/qev/utils/quantization.h"
#include "speech/qev/utils/quantized_multiply.h"

namespace qev {
namespace {

// What a quantised product pays however small it is: quantising its input and finding the input's
// range, the calls of its kernels, and adding the result to the sums.
constexpr int64_t kQuantizedProductOperations = 64;

// A file may give weights so small that their products and sums are subnormal floats, each of
// which some processors take a slow path for, some fifty times dearer than a float product's count
// of the fast path: counting each float product four times covers them.
constexpr int64_t kFloatProductCounts = 4;

}  // namespace

void FloatFactors::Reserve(const LayerSetup& setup, int64_t rows_per_batch, int32_t width) {
  plan_ = setup.plan;
  per_shard_ = std::max(per_shard_, CappedProduct({setup.max_batch_size, rows_per_batch, width}));
  setup.plan->ReserveScratch(CappedProduct({setup.num_shards, per_shard_}));
}

ConstMatrixView FloatFactors::Flush(const Step& step, const ConstMatrixView& input) const {
  const MatrixView flushed =
      DenseView(plan_->scratch() + step.shard * per_shard_, input.rows, input.cols);
  MatrixFlushTiny(input, flushed);
  return flushed;
}

bool FloatProducts::Admit(const Weights& weights, const LayerSetup& setup, int32_t rows_per_batch) {
  setup.plan->CountProducts(kFloatProductCounts * rows_per_batch, weights.inputs, weights.outputs);
  // An empty product takes no factors.
  if (int64_t{weights.inputs} * weights.outputs > 0) {
    factors_.Reserve(setup, rows_per_batch, weights.inputs);
  }
  return weights.Check(kWeightType);
}

void FloatProducts::Add(const Step& step, const ConstMatrixView& input, const QevMatrix& matrix,
                        Span units, const MatrixView& sums) {
  if (matrix.size() == 0) return;
  const Weights weights{&matrix, input.cols, sums.cols};
  MatrixMultiplyAccumulate(matrix.by_columns(), weights.Floats(units), factors_.Flush(step, input),
                           sums.Columns(units));
}

bool QuantizedProducts::Admit(const Weights& weights, const LayerSetup& setup,
                              int32_t rows_per_batch) {
  if (!weights.Check(kWeightType)) return false;
  ResourcePlan& plan = *setup.plan;
  const int32_t rows = SaturateToInt32(int64_t{setup.max_batch_size} * rows_per_batch);
  plan.CountProducts(rows_per_batch, weights.inputs, weights.outputs);
  plan.CountOperations(kQuantizedProductOperations);
  plan.Reserve(&quantized_input_, {rows, weights.inputs});
  plan.Reserve(&product_, {rows, weights.outputs});

  const int64_t scratch_bytes =
      GemmScratchBytes(weights.matrix->by_columns(), weights.outputs, rows, weights.inputs,
                       weights.matrix->quantization_type);
  if (scratch_bytes > 0) {
    plan.CountSharedBytes(scratch_bytes);
    // A rehearsal grows gemmlowp's scratch now, rather than while audio is being processed.
    plan.WhenAllocated([this, weights, rows] { Multiply(weights, {}, rows, {}); });
  }
  return true;
}

void QuantizedProducts::Add(const Step& step, const ConstMatrixView& input, const QevMatrix& matrix,
                            Span /*units*/, const MatrixView& sums) {
  if (MatrixIsZero(input)) return;
  ValueRange input_range;
  QuantizeBatch(input.data, input.rows * input.cols, step.batch_count, step.batch_flags,
                quantized_input_.data(), &input_range, matrix.quantization_type, kFullRange);
  const Weights weights{&matrix, input.cols, sums.cols};
  Multiply(weights, weights.range(), input.rows, input_range);
  MatrixAdd(sums, DenseView(product_.data(), sums.rows, sums.cols), sums);
}

void QuantizedProducts::Multiply(const Weights& weights, ValueRange weights_range, int32_t rows,
                                 ValueRange input_range) {
  const QevMatrix& matrix = *weights.matrix;
  QuantizedMatrixMultiply(matrix.by_columns(), false, false, weights.outputs, rows, weights.inputs,
                          matrix.values<uint8_t>(), quantized_input_.data(), weights_range,
                          input_range, product_.data(), matrix.quantization_type);
}

}  // namespace qev
