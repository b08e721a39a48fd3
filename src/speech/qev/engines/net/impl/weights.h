// How layers check and reach the matrices and biases of their records.

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "speech/qev/engines/net/step.h"
#include "speech/qev/primitive_array.h"
#include "speech/qev/qev_matrix.h"
#include "speech/qev/utils/matrix_view.h"

namespace qev {

// A matrix as W[input][output], whichever way it is stored.
struct Weights {
  const QevMatrix* matrix;
  int32_t inputs;
  int32_t outputs;

  // Whether the matrix is there and a layer of this weight type can compute with it. Logs why not.
  bool Check(StorageType weight_type) const;

  ValueRange range() const { return {matrix->range_min, matrix->range_max}; }

  // Of a float matrix that is not empty. The view is stored by columns if the matrix is.
  ConstMatrixView Floats(Span input_span, Span output_span) const {
    const float* const first = matrix->values<float>() + Index(input_span.begin, output_span.begin);
    return {first, input_span.count, output_span.count, matrix->by_columns() ? inputs : outputs};
  }
  ConstMatrixView Floats(Span output_span) const { return Floats({0, inputs}, output_span); }

  // Of an 8-bit matrix that is not empty: in place where they are contiguous, else in `scratch`.
  const uint8_t* BytesOfInput(int32_t input, uint8_t* scratch) const;
  const uint8_t* BytesOfOutput(int32_t output, uint8_t* scratch) const;

  ptrdiff_t Index(ptrdiff_t input, ptrdiff_t output) const {
    return matrix->by_columns() ? output * inputs + input : input * outputs + output;
  }
};

// Entry `entry` of a per-connection array, or null when the array lacks it.
inline const QevMatrix* MatrixAt(const std::vector<QevMatrix>& matrices, size_t entry) {
  return entry < matrices.size() ? &matrices[entry] : nullptr;
}

// Whether there are `count` biases. Logs if not.
bool CheckBiases(const PrimitiveArray<float>& biases, int64_t count);

// Starts the columns `units` of each active row of `sums` with their biases.
void SetBiases(const Step& step, const float* biases, Span units, const MatrixView& sums);

}  // namespace qev
