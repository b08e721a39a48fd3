// Block exponents, which let the 16-bit transforms keep the most of signals of any level.

#pragma once

#include <cstdint>

#include "speech/dorix/math/fft.h"

namespace dorix {

// Shifts a frame left as far as it goes, and returns the shift.
int ScaleFrameUp(int16_t* frame, int32_t size);

// The right shift that leaves the largest part 15 bits; negative when it has fewer.
int ShiftToFit16Bits(const Complex<int32_t>* spectrum, int32_t num_bins);

// Shifts right, or left for a negative `shift`, and keeps 16 bits.
void ShiftSpectrum(const Complex<int32_t>* spectrum, int32_t num_bins, int shift,
                   Complex<int16_t>* out);

// Whether the input is so large that the transform could overflow, although every bin fits.
bool InverseFftMayOverflow(const InverseFftFixedState& state);

}  // namespace dorix
