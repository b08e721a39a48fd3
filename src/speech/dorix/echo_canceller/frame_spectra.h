#pragma once

#include "speech/dorix/echo_canceller/complex_arithmetic.h"

namespace dorix {

// What an eraser kind is given for one frame, `num_bins` bins of each. The erased spectrum is to
// have the scale of a plain transform, which is `frame_size` times that of the fixed-point one.
template <typename Scalar>
struct FrameSpectra {
  const Complex<Scalar>* reference;
  const Complex<Scalar>* mixed;
  Complex<Wide<Scalar>>* erased;
  // The left shifts that the frames had before their transforms; fixed-point LPC eraser only.
  int reference_fft_input_scale_bits = 0;
  int mixed_fft_input_scale_bits = 0;
};

}  // namespace dorix
