// Turn a network's logits into probabilities. A logit of `input_scale` stands for 1, and so does
// `output_scale` in `out_fixed`; `out_float` gets the same as floats. Any scale is safe, 0
// included.

#pragma once

#include <cstddef>
#include <cstdint>

namespace dorix {

// With piecewise exponentials. No output reaches `output_scale`.
void FixedSoftmax(const int32_t* logits, size_t n, uint32_t input_scale, uint16_t output_scale,
                  uint16_t* out_fixed, float* out_float);

// Computed in float, and `out_float` is not quantised. No fixed output reaches `output_scale`.
void FloatSoftmaxQuantized(const int32_t* logits, size_t n, int32_t input_scale,
                           uint16_t output_scale, uint16_t* out_fixed, float* out_float);

// Of each logit on its own. No output exceeds 32767.
void FixedSigmoid(const int32_t* logits, size_t n, uint32_t input_scale, uint16_t output_scale,
                  uint16_t* out_fixed, float* out_float);

}  // namespace dorix
