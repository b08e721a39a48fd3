// The Hann window, sampled at the middle of each of `size` equal steps so that neither end is 0.

#pragma once

#include <cstdint>

namespace dorix {

// With `square_root`, a window that is applied both before and after a transform.
void HannWindowInit(int32_t size, float* out, bool square_root);
void HannWindowInit(int32_t size, int16_t* out_q12, bool square_root);

}  // namespace dorix
