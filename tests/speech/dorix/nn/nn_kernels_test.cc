#include "speech/dorix/nn/nn_kernels.h"

#include <gtest/gtest.h>

#include "base/arithmetic.h"
#include "support/files.h"

namespace dorix {
namespace {

// Of the exact size, so that the sanitizer sees a read too many.
template <typename T>
std::vector<T> Values(size_t count, uint32_t seed) {
  const test::Samples noise = test::Noise(count, INT16_MAX, seed);
  return std::vector<T>(noise.begin(), noise.end());
}

template <typename Input>
void ExpectPlainSums(size_t terms, size_t count) {
  const auto input = Values<Input>(terms * count, 1);
  const auto weights = Values<int8_t>(terms * count, 2);
  std::vector<int32_t> rows(count);
  std::vector<int32_t> columns(count);
  for (size_t i = 0; i < count; ++i) {
    for (size_t k = 0; k < terms; ++k) {
      rows[i] += input[k] * weights[i * terms + k];
      columns[i] += input[k * count + i] * weights[k * count + i];
    }
  }
  std::vector<int32_t> sums(count);
  SumRows(input.data(), weights.data(), terms, terms, count, sums.data());
  EXPECT_EQ(sums, rows) << terms << " x " << count;
  SumColumns(input.data(), weights.data(), count, terms, count, sums.data());
  EXPECT_EQ(sums, columns) << terms << " x " << count;
}

TEST(NnKernels, SumsEqualPlainLoops) {
  for (size_t terms = 1; terms <= 33; ++terms) {
    for (size_t count = 1; count <= 17; ++count) {
      ExpectPlainSums<int16_t>(terms, count);
      ExpectPlainSums<int8_t>(terms, count);
    }
  }
}

TEST(NnKernels, RequantizeEqualsIntegerDivision) {
  for (const int32_t scale : {INT32_MIN, -3, -1, 0, 1, 3, 49, 3207, 16777217, INT32_MAX}) {
    std::vector<int32_t> sums = {INT32_MIN, INT32_MAX};
    for (int64_t quotient = -130; quotient <= 130; ++quotient) {
      for (const int off : {-1, 0, 1}) sums.push_back(SaturateToInt32(quotient * scale + off));
    }
    std::vector<int8_t> out(sums.size());
    Requantize(sums.data(), scale, sums.size(), out.data());
    for (size_t i = 0; i < sums.size(); ++i) {
      ASSERT_EQ(out[i], SaturateTo<int8_t>(DivideOrZero(sums[i], scale)))
          << sums[i] << " / " << scale;
    }
  }
}

}  // namespace
}  // namespace dorix
