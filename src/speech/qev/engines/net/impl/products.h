// "Add input x weights", the step that the layer kinds are made of, in a float and a quantised
// form. Each kind is a template over the two.

#pragma once

#include <cstdint>

#include "speech/qev/engines/net/impl/weights.h"
#include "speech/qev/engines/net/layer.h"
#include "speech/qev/engines/net/resource_plan.h"
#include "speech/qev/engines/net/step.h"
#include "speech/qev/utils/matrix_view.h"

namespace qev {

// The inputs of float products by FlushTiny, in the scratch that a network's layers share.
class FloatFactors {
 public:
  // For inputs of up to `rows_per_batch` rows for each batch of `width` values.
  void Reserve(const LayerSetup& setup, int64_t rows_per_batch, int32_t width);

  // `input`, which has no gaps, in this shard's part of the scratch.
  ConstMatrixView Flush(const Step& step, const ConstMatrixView& input) const;

 private:
  const ResourcePlan* plan_ = nullptr;
  int64_t per_shard_ = 0;  // Floats.
};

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
inline constexpr ProductCost kFloatProductCost = {4096, 16, 16, 5, 40};

// A byte's multiply-add takes 0.045 to 0.085 ns in the caches where the kernels take 32 outputs or
// 4 at once, 0.18 ns where they take 8, and 0.5 to 0.9 ns alone or in an output of its own. Each
// input costs some 0.8 ns and each output 3 ns.
inline constexpr ProductCost kQuantizedProductCost = {8192, 32, 96, 4, 32};

// The kernels take float weights by rows 512 outputs at a time, and bytes by columns 32: past that,
// they walk across the storage.
inline constexpr int32_t kFloatOutputsInOnePiece = 512;
inline constexpr int32_t kByteOutputsInOnePiece = 32;

class FloatProducts {
 public:
  static constexpr StorageType kWeightType = TYPE_FLOAT;

  // The part of a product's `count` outputs, or rows, that is this shard's.
  static Span Share(const Step& step, int32_t count) { return step.Split(count); }

  // Checks weights that Add will be given, with `rows_per_batch` rows of input for each batch, and
  // declares what that costs. False, after logging why, if they cannot be used.
  bool Admit(const Weights& weights, const LayerSetup& setup, int32_t rows_per_batch = 1);

  // Adds input x matrix to the columns `units` of `sums`, in all rows. `input` has no gaps, and
  // `sums` has all of the matrix's outputs. The product takes the input by FlushTiny, as the
  // description's weights already are.
  void Add(const Step& step, const ConstMatrixView& input, const QevMatrix& matrix, Span units,
           const MatrixView& sums);

 private:
  FloatFactors factors_;
};

// Quantises each input with one range for all active batches, so one shard does all of the work.
class QuantizedProducts {
 public:
  static constexpr StorageType kWeightType = TYPE_UINT8;

  static Span Share(const Step& step, int32_t count) { return {0, step.IsLastShard() ? count : 0}; }

  bool Admit(const Weights& weights, const LayerSetup& setup, int32_t rows_per_batch = 1);

  // An input that is all zeros adds nothing.
  void Add(const Step& step, const ConstMatrixView& input, const QevMatrix& matrix, Span units,
           const MatrixView& sums);

 private:
  void Multiply(const Weights& weights, ValueRange weights_range, int32_t rows,
                ValueRange input_range);

  Buffer<uint8_t> quantized_input_;
  Buffer<float> product_;
};

template <typename Products>
inline constexpr bool kIsQuantized = Products::kWeightType == TYPE_UINT8;

}  // namespace qev
