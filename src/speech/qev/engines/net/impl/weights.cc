/*
 * Checks that matrices and biases have the type and size that a layer expects, starts sums from
 * the biases, and hands out the bytes of one input or output as a contiguous run.
 */
#include "speech/qev/engines/net/impl/weights.h"

#include <algorithm>

#include "base/check.h"

namespace qev {
namespace {

const uint8_t* Gather(const uint8_t* first, ptrdiff_t stride, int32_t count, uint8_t* scratch) {
  if (stride == 1) return first;
  for (int32_t i = 0; i < count; ++i) scratch[i] = first[i * stride];
  return scratch;
}

}  // namespace

bool Weights::Check(StorageType weight_type) const {
  // The null test comes first since the others read the matrix. The size is multiplied in 64 bits,
  // as 70000 x 70000 would overflow 32.
  return REQUIRE(matrix != nullptr) && REQUIRE_EQ(matrix->storage_type(), weight_type) &&
         REQUIRE_EQ(matrix->size(), int64_t{inputs} * outputs) &&
         (weight_type == TYPE_FLOAT || REQUIRE(matrix->quantization_type == ASYMMETRIC_UINT8 ||
                                               matrix->quantization_type == SYMMETRIC_INT8));
}

const uint8_t* Weights::BytesOfInput(int32_t input, uint8_t* scratch) const {
  return Gather(matrix->values<uint8_t>() + Index(input, 0), Index(0, 1), outputs, scratch);
}

const uint8_t* Weights::BytesOfOutput(int32_t output, uint8_t* scratch) const {
  // Stored by rows, 3 inputs x 2 outputs give output 1 a stride of 2, which gathers bytes 1, 3 and
  // 5. By columns the stride is 1 and nothing is copied.
  return Gather(matrix->values<uint8_t>() + Index(0, output), Index(1, 0), inputs, scratch);
}

bool CheckBiases(const PrimitiveArray<float>& biases, int64_t count) {
  return REQUIRE(static_cast<int64_t>(biases.byte_size() / sizeof(float)) >= count);
}

void SetBiases(const Step& step, const float* biases, Span units, const MatrixView& sums) {
  step.ForEachActiveBatch([&](int32_t batch) {
    // This overwrites the sums, so it must run before any product is added.
    std::copy_n(biases + units.begin, units.count, sums.RowData(batch) + units.begin);
  });
}

}  // namespace qev
