#include "speech/qev/engines/net/impl/products.h"

#include "base/arithmetic.h"
#include "speech/qev/utils/matrix_kernels.h"
#include "speech/qev/utils/matrix_multiply.h"
#include "speech/qev/utils/quantization.h"
#include "speech/qev/utils/quantized_multiply.h"

namespace qev {
namespace {

// What a product of a batch of one costs, in the engine's operations of some 58 ps (cost_limits.h),
// as measured on each kind of weights stored both ways, at about twice what they took. What a
// product pays whatever its size is what its share of a long chain of the tiniest layers takes,
// where each layer's objects lie beyond the caches.
struct ProductCost {
  int64_t of_product;   // However small it is: the kernels' calls, and in 8 bits its input's range.
  int64_t of_input;     // Its place in the vectors, and in 8 bits quantising it.
  int64_t of_output;    // Its sum's delivery, and in 8 bits its scaling and its addition.
  int64_t of_multiply;  // A multiply-add in the kernels' vectors, in the caches.
  int64_t of_lone_multiply;  // One that the kernels do on its own, left over from the vectors.
};

// A float multiply-add takes 0.09 ns in the caches where the kernels take several outputs at once,
// up to 0.15 ns across its storage, 0.23 ns in an output of its own, and 1 to 2.5 ns alone; each
// input of weights by rows up to 0.6 ns beside. These are of normal values, and rely on the rule
// that a product takes values of less than a stated magnitude as zero where they enter it, so that
// none takes the slow path that some processors have for subnormal values.
constexpr ProductCost kFloatCost = {4096, 16, 16, 5, 40};

// A byte's multiply-add takes 0.045 to 0.085 ns in the caches where the kernels take 32 outputs or
// 4 at once, 0.18 ns where they take 8, and 0.5 to 0.9 ns alone or in an output of its own. Each
// input costs some 0.8 ns and each output 3 ns.
constexpr ProductCost kQuantizedCost = {8192, 32, 96, 4, 32};

// How the kernels walk the weights of a batch's row: a stored row whole, or a piece at a time
// (those of floats by rows take 512 outputs at a time, those of bytes by columns 32); and which of
// their multiply-adds they do in vectors of several outputs.
struct Walk {
  int32_t outputs_in_one_piece;
  int32_t inputs_in_vectors;   // A multiple of this of the inputs of each output,
  int32_t outputs_in_vectors;  // of the outputs of each input a multiple of this.
};

Walk WalkOf(const Weights& weights, bool quantized) {
  const bool by_columns = weights.matrix->by_columns();
  if (quantized) return by_columns ? Walk{INT32_MAX, 8, 4} : Walk{32, 2, 8};
  return by_columns ? Walk{INT32_MAX, 4, 8} : Walk{512, 1, 4};
}

void CountProduct(const Weights& weights, bool quantized, int32_t rows, ResourcePlan* plan) {
  const ProductCost& cost = quantized ? kQuantizedCost : kFloatCost;
  const Walk walk = WalkOf(weights, quantized);
  const int64_t inputs = weights.inputs;
  const int64_t outputs = weights.outputs;
  const int64_t in_vectors =
      CappedProduct({inputs / walk.inputs_in_vectors * walk.inputs_in_vectors,
                     outputs / walk.outputs_in_vectors * walk.outputs_in_vectors});
  const int64_t of_a_row =
      CappedProduct({inputs, cost.of_input}) + CappedProduct({outputs, cost.of_output}) +
      CappedProduct({in_vectors, cost.of_multiply}) +
      CappedProduct({CappedProduct({inputs, outputs}) - in_vectors, cost.of_lone_multiply});
  plan->CountOperations(cost.of_product + CappedProduct({rows, of_a_row}));
  const bool across = outputs > walk.outputs_in_one_piece;
  plan->CountWeights(CappedProduct({inputs, outputs, quantized ? 1 : int64_t{sizeof(float)}}),
                     across ? CappedProduct({rows, in_vectors}) : 0);
}

}  // namespace

bool FloatProducts::Admit(const Weights& weights, const LayerSetup& setup, int32_t rows_per_batch) {
  if (!weights.Check(kWeightType)) return false;
  CountProduct(weights, /*quantized=*/false, rows_per_batch, setup.plan);
  return true;
}

void FloatProducts::Add(const Step& /*step*/, const ConstMatrixView& input, const QevMatrix& matrix,
                        Span units, const MatrixView& sums) {
  if (matrix.size() == 0) return;
  const Weights weights{&matrix, input.cols, sums.cols};
  MatrixMultiplyAccumulate(matrix.by_columns(), weights.Floats(units), input, sums.Columns(units));
}

bool QuantizedProducts::Admit(const Weights& weights, const LayerSetup& setup,
                              int32_t rows_per_batch) {
  if (!weights.Check(kWeightType)) return false;
  ResourcePlan& plan = *setup.plan;
  const int32_t rows = SaturateToInt32(int64_t{setup.max_batch_size} * rows_per_batch);
  CountProduct(weights, /*quantized=*/true, rows_per_batch, &plan);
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
