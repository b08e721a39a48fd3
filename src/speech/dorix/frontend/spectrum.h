// The first half of a frame's work: from the framer's samples to a power spectrum.

#pragma once

#include <cstdint>

#include "speech/dorix/frontend/structs.h"

namespace dorix {

// Fills `energy_buffer` for the bins that the filterbank uses, notes the frame's signal power and
// moves the framer on by one step. `input_shift` gets the bits by which the frame was scaled up.
// False, with nothing done, while the framer lacks a frame.
bool FrontendFrameToSpectrum(const FrontendData* data, FrontendState* state, int32_t* input_shift);

}  // namespace dorix
