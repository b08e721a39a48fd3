// The inner loops of native networks. Sums wrap, and nothing is read beyond the terms asked for.

#pragma once

#include <cstddef>
#include <cstdint>

namespace dorix {

// `Input` is int16_t or int8_t.
// sums[r] = the sum over k < terms of input[k] x weights[r x stride + k], for r < count.
template <typename Input>
void SumRows(const Input* input, const int8_t* weights, size_t stride, size_t terms, size_t count,
             int32_t* sums);

// sums[c] = the sum over t < terms of input[t x stride + c] x weights[t x stride + c],
// for c < count.
template <typename Input>
void SumColumns(const Input* input, const int8_t* weights, size_t stride, size_t terms,
                size_t count, int32_t* sums);

// Adds `biases`, unless that is null, and raises negative results to 0, unless `linear`.
void AddBiases(const int32_t* biases, bool linear, size_t count, int32_t* sums);

// out[i] = sums[i] / scale, by the rule of DivideOrZero, clamped to 8 bits. `Output` is int8_t or
// int16_t.
template <typename Output>
void Requantize(const int32_t* sums, int32_t scale, size_t count, Output* out);

}  // namespace dorix
