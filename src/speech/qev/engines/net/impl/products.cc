/*
 * Adds input x weights to a layer's sums, in float or in 8 bits, and tells the resource plan
 * beforehand what that will cost. Admit checks a matrix, counts its work and reserves the buffers;
 * Add then relies on them, so each matrix must be admitted before its first product. The float
 * path gives each shard its own scratch and columns, while the 8-bit path computes whole products
 * in buffers that the object's products share.
 */
#include "speech/qev/engines/net/impl/products.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "speech/qev/utils/matrix_kernels.h"
#include "speech/qev/utils/matrix_multiply.h"
#include "speech/qev/utils/quantization.h"
#include "speech/qev/utils/quantized_multiply.h"

namespace qev {
namespace {

// How the kernels walk the weights of a batch's row: a stored row whole, or a piece at a time; and
// which of their multiply-adds they do in vectors of several outputs.
struct Walk {
  int32_t outputs_in_one_piece;
  int32_t inputs_in_vectors;   // A multiple of this of the inputs of each output,
  int32_t outputs_in_vectors;  // of the outputs of each input a multiple of this.
};

Walk WalkOf(const Weights& weights, bool quantized) {
  const bool by_columns = weights.matrix->by_columns();
  if (quantized) return by_columns ? Walk{INT32_MAX, 8, 4} : Walk{kByteOutputsInOnePiece, 2, 8};
  return by_columns ? Walk{INT32_MAX, 4, 8} : Walk{kFloatOutputsInOnePiece, 1, 4};
}

void CountProduct(const Weights& weights, bool quantized, int32_t rows, ResourcePlan* plan) {
  const ProductCost& cost = quantized ? kQuantizedProductCost : kFloatProductCost;
  const Walk walk = WalkOf(weights, quantized);
  const int64_t inputs = weights.inputs;
  const int64_t outputs = weights.outputs;
  // Only whole vectors count here, and the rest are dearer lone multiplies. A quantised matrix
  // stored by rows, with 5 inputs and 20 outputs, has 4 x 16 = 64 in vectors and 100 - 64 = 36
  // alone.
  const int64_t in_vectors =
      CappedProduct({inputs / walk.inputs_in_vectors * walk.inputs_in_vectors,
                     outputs / walk.outputs_in_vectors * walk.outputs_in_vectors});
  const int64_t of_a_row =
      CappedProduct({inputs, cost.of_input}) + CappedProduct({outputs, cost.of_output}) +
      CappedProduct({in_vectors, cost.of_multiply}) +
      CappedProduct({CappedProduct({inputs, outputs}) - in_vectors, cost.of_lone_multiply});
  plan->CountOperations(cost.of_product + CappedProduct({rows, of_a_row}));
  // Matrices stored by columns have a limit of INT32_MAX, so they never count as walked in pieces.
  const bool across = outputs > walk.outputs_in_one_piece;
  plan->CountWeights(CappedProduct({inputs, outputs, quantized ? 1 : int64_t{sizeof(float)}}),
                     across ? CappedProduct({rows, in_vectors}) : 0);
}

}  // namespace

void FloatFactors::Reserve(const LayerSetup& setup, int64_t rows_per_batch, int32_t width) {
  plan_ = setup.plan;
  // One area per shard serves all products of the object, so it fits the largest. With 4 batches
  // of one row, widths of 40 and 100 make it 400 floats, and shard 2 starts at 800. Flush computes
  // its offset from this, so it must not change once products run.
  per_shard_ = std::max(per_shard_, CappedProduct({setup.max_batch_size, rows_per_batch, width}));
  setup.plan->ReserveScratch(CappedProduct({setup.num_shards, per_shard_}));
}

// The input is left as it is and a copy is flushed. The result lasts only until this shard's next
// Flush, which writes to the same place.
ConstMatrixView FloatFactors::Flush(const Step& step, const ConstMatrixView& input) const {
  const MatrixView flushed =
      DenseView(plan_->scratch() + step.shard * per_shard_, input.rows, input.cols);
  MatrixFlushTiny(input, flushed);
  return flushed;
}

bool FloatProducts::Admit(const Weights& weights, const LayerSetup& setup, int32_t rows_per_batch) {
  if (!weights.Check(kWeightType)) return false;
  CountProduct(weights, /*quantized=*/false, rows_per_batch, setup.plan);
  // An empty product takes no factors.
  if (int64_t{weights.inputs} * weights.outputs > 0) {
    factors_.Reserve(setup, rows_per_batch, weights.inputs);
  }
  return true;
}

void FloatProducts::Add(const Step& step, const ConstMatrixView& input, const QevMatrix& matrix,
                        Span units, const MatrixView& sums) {
  // Admit reserved no factors for an empty matrix, so Flush must not be reached.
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
  // The cost is counted for one batch, whereas the buffers below have rows for the largest number
  // of batches.
  CountProduct(weights, /*quantized=*/true, rows_per_batch, &plan);
  plan.Reserve(&quantized_input_, {rows, weights.inputs});
  plan.Reserve(&product_, {rows, weights.outputs});

  const int64_t scratch_bytes =
      GemmScratchBytes(weights.matrix->by_columns(), weights.outputs, rows, weights.inputs,
                       weights.matrix->quantization_type);
  // The rehearsal's result means nothing and is overwritten by the next product. Its callback
  // holds `this`, so the object must stay in place until the plan has allocated.
  if (scratch_bytes > 0) {
    plan.CountSharedBytes(scratch_bytes);
    // A rehearsal grows gemmlowp's scratch now, rather than while audio is being processed.
    plan.WhenAllocated([this, weights, rows] { Multiply(weights, {}, rows, {}); });
  }
  return true;
}

// The units are ignored and every column of `sums` is written. As the buffers are not split by
// shard either, two shards must not be in here at once on the same object.
void QuantizedProducts::Add(const Step& step, const ConstMatrixView& input, const QevMatrix& matrix,
                            Span /*units*/, const MatrixView& sums) {
  // A zero input would add nothing, so `sums` keeps its biases and the work is saved.
  if (MatrixIsZero(input)) return;
  ValueRange input_range;
  // The input takes the matrix's quantization type, since Multiply passes a single type for both
  // factors.
  QuantizeBatch(input.data, input.rows * input.cols, step.batch_count, step.batch_flags,
                quantized_input_.data(), &input_range, matrix.quantization_type, kFullRange);
  const Weights weights{&matrix, input.cols, sums.cols};
  Multiply(weights, weights.range(), input.rows, input_range);
  MatrixAdd(sums, DenseView(product_.data(), sums.rows, sums.cols), sums);
}

// Leaves the result in product_ as floats, for Add to accumulate.
void QuantizedProducts::Multiply(const Weights& weights, ValueRange weights_range, int32_t rows,
                                 ValueRange input_range) {
  const QevMatrix& matrix = *weights.matrix;
  QuantizedMatrixMultiply(matrix.by_columns(), false, false, weights.outputs, rows, weights.inputs,
                          matrix.values<uint8_t>(), quantized_input_.data(), weights_range,
                          input_range, product_.data(), matrix.quantization_type);
}

}  // namespace qev
