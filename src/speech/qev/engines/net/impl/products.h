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
