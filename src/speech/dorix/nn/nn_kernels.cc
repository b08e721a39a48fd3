#include "speech/dorix/nn/nn_kernels.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "simd/simd.h"

namespace dorix {
namespace {

using simd::Int16x8;
using simd::Int32x4;

constexpr size_t kLanes = 8;
constexpr size_t kRowsAtOnce = 4;

Int16x8 LoadLanes(const int16_t* values) { return simd::Load<Int16x8>(values); }
Int16x8 LoadLanes(const int8_t* values) { return simd::LoadWidened(values); }

Int32x4 AddProducts(Int32x4 sums, Int16x8 a, Int16x8 b) {
  return simd::WrappingAdd(sums, simd::MultiplyAddPairs(a, b));
}

// The rows share each load of the input.
template <typename Input>
Int32x4 SumFourRows(const Input* input, const int8_t* const (&rows)[kRowsAtOnce], size_t terms) {
  Int32x4 partial[kRowsAtOnce] = {};
  size_t k = 0;
  for (; k + kLanes <= terms; k += kLanes) {
    const Int16x8 values = LoadLanes(input + k);
    for (size_t r = 0; r < kRowsAtOnce; ++r) {
      partial[r] = AddProducts(partial[r], values, LoadLanes(rows[r] + k));
    }
  }
  Int32x4 sums = simd::SumLanes(partial[0], partial[1], partial[2], partial[3]);
  for (; k < terms; ++k) {
    const Int32x4 weights = {rows[0][k], rows[1][k], rows[2][k], rows[3][k]};
    sums = simd::WrappingAdd(sums, weights * int32_t{input[k]});
  }
  return sums;
}

// sums[c] += input[c] x weights[c], for c < 8 x groups.
template <typename Input>
void AddColumnProducts(const Input* input, const int8_t* weights, size_t groups, int32_t* sums) {
  // Paired with a 0, each value's sum of a pair of products is its own product.
  constexpr Int16x8 kZeros = {};
  for (size_t c = 0; c < groups * kLanes; c += kLanes) {
    const Int16x8 values = LoadLanes(input + c);
    const Int16x8 taps = LoadLanes(weights + c);
    int32_t* const low = sums + c;
    int32_t* const high = low + kLanes / 2;
    simd::Store(low, AddProducts(simd::Load<Int32x4>(low), simd::InterleaveLow(values, kZeros),
                                 simd::InterleaveLow(taps, kZeros)));
    simd::Store(high, AddProducts(simd::Load<Int32x4>(high), simd::InterleaveHigh(values, kZeros),
                                  simd::InterleaveHigh(taps, kZeros)));
  }
}

}  // namespace

template <typename Input>
void SumRows(const Input* input, const int8_t* weights, size_t stride, size_t terms, size_t count,
             int32_t* sums) {
  size_t r = 0;
  for (; r + kRowsAtOnce <= count; r += kRowsAtOnce) {
    const int8_t* row = weights + r * stride;
    simd::Store(sums + r,
                SumFourRows(input, {row, row + stride, row + 2 * stride, row + 3 * stride}, terms));
  }
  for (; r < count; ++r) {
    const int8_t* row = weights + r * stride;
    sums[r] = SumFourRows(input, {row, row, row, row}, terms)[0];
  }
}

// Tap by tap, so that memory is read in order: whole groups of columns at once, and the few left
// over one at a time. The sums wrap, so the order of the terms does not change them.
template <typename Input>
void SumColumns(const Input* input, const int8_t* weights, size_t stride, size_t terms,
                size_t count, int32_t* sums) {
  const size_t grouped = count / kLanes * kLanes;
  const size_t lone = count - grouped;
  // Kept apart from `sums`, so that the compiler knows that no store to them changes the input.
  int32_t lone_sums[kLanes] = {};
  std::fill_n(sums, grouped, 0);
  for (size_t t = 0; t < terms; ++t) {
    const Input* const values = input + t * stride;
    const int8_t* const taps = weights + t * stride;
    if (grouped != 0) AddColumnProducts(values, taps, grouped / kLanes, sums);
    for (size_t c = 0; c < lone; ++c) {
      lone_sums[c] = WrappingAdd(lone_sums[c], values[grouped + c] * taps[grouped + c]);
    }
  }
  std::copy_n(lone_sums, lone, sums + grouped);
}

void AddBiases(const int32_t* biases, bool linear, size_t count, int32_t* sums) {
  const int32_t floor = linear ? INT32_MIN : 0;
  for (size_t i = 0; i < count; ++i) {
    sums[i] = std::max(WrappingAdd(sums[i], biases != nullptr ? biases[i] : 0), floor);
  }
}

template <typename Output>
void Requantize(const int32_t* sums, int32_t scale, size_t count, Output* out) {
  if (scale <= 0) {
    for (size_t i = 0; i < count; ++i) out[i] = SaturateTo<int8_t>(DivideOrZero(sums[i], scale));
    return;
  }
  // Truncated, the double quotient of two 32-bit integers is exact, and unlike an integer division
  // it can be vectorised.
  for (size_t i = 0; i < count; ++i) {
    out[i] = SaturateTo<int8_t>(static_cast<int32_t>(static_cast<double>(sums[i]) / scale));
  }
}

template void SumRows(const int16_t*, const int8_t*, size_t, size_t, size_t, int32_t*);
template void SumRows(const int8_t*, const int8_t*, size_t, size_t, size_t, int32_t*);
template void SumColumns(const int16_t*, const int8_t*, size_t, size_t, size_t, int32_t*);
template void SumColumns(const int8_t*, const int8_t*, size_t, size_t, size_t, int32_t*);
template void Requantize(const int32_t*, int32_t, size_t, int8_t*);
template void Requantize(const int32_t*, int32_t, size_t, int16_t*);

}  // namespace dorix
