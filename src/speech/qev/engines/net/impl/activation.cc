/*
 * Applies a layer's activation function in place, one row per active batch entry. Each shard
 * handles just the rows that the step's split gives it, so shards can share the output and the
 * scratch memory without overlapping.
 */
#include "speech/qev/engines/net/impl/activation.h"

#include <cmath>

#include "base/check.h"
#include "speech/qev/utils/matrix_kernels.h"

namespace qev {
namespace {

template <typename Visit>
void ForEachOwnRow(const Step& step, const MatrixView& out, Visit visit) {
  CHECK(out.data != nullptr);
  step.ForEachActiveBatch(step.Split(out.rows), [&](int32_t batch) { visit(out.Row(batch)); });
}

}  // namespace

void ApplySigmoid(const Step& step, const MatrixView& out) {
  ForEachOwnRow(step, out, [](const MatrixView& row) { MatrixSigmoid(row, row); });
}

void ApplyTanh(const Step& step, const MatrixView& out) {
  ForEachOwnRow(step, out, [](const MatrixView& row) { MatrixTanh(row, row); });
}

// For a row of 1000 and 1000, the work row becomes 0 and 0, then 1 and 1, with sum 2. Subtracting
// 1000 + log 2 leaves -0.693 twice, and exponentiating gives 0.5 each.
void ApplyLogSoftmax(const Step& step, bool exponentiate, const MatrixView& out, float* scratch) {
  CHECK(scratch != nullptr);
  // Each shard works in the first of its own rows.
  const MatrixView work = DenseView(scratch, out.rows, out.cols).Row(step.Split(out.rows).begin);
  ForEachOwnRow(step, out, [&](const MatrixView& row) {
    // With the largest value taken out, no exponential overflows.
    const float largest = MatrixMax(row);
    // The result goes to `work` because the last subtraction still needs the original row.
    MatrixSubtractScalar(row, work, largest);
    MatrixExp(work, work);
    MatrixSubtractScalar(row, row, largest + std::log(MatrixSum(work)));
    if (exponentiate) MatrixExp(row, row);
  });
}

Activation::Activation(ActivationFunctionType type, int32_t width, const LayerSetup& setup)
    : type_(type) {
  // One scratch row per batch entry gives every shard a row of its own.
  if (IsSoftmax()) setup.plan->Reserve(&scratch_, {setup.max_batch_size, width});
}

void Activation::RectifyIfAsked(const MatrixView& sums) const {
  if (type_ == RECTIFIED_LINEAR) MatrixMaxScalar(sums, sums, 0);
}

void Activation::Apply(const Step& step, const MatrixView& out) const {
  if (IsSoftmax()) {
    ApplyLogSoftmax(step, type_ == SOFTMAX, out, scratch_.data());
  } else if (type_ == SIGMOID) {
    ApplySigmoid(step, out);
  } else if (type_ == TANH) {
    ApplyTanh(step, out);
  } else {
    // Types other than RECTIFIED_LINEAR leave the row unchanged here.
    ForEachOwnRow(step, out, [&](const MatrixView& row) { RectifyIfAsked(row); });
  }
}

}  // namespace qev
