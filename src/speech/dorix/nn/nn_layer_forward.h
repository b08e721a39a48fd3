// The arithmetic of one native layer. NnLayerInit has proved that it stays within its arrays.

#pragma once

#include <cstdint>

#include "speech/dorix/nn/nn_layer.h"

namespace dorix {

// `patch_stride` is NnLayerPatchStride. A streaming convolution expects its previous outputs in
// `output`.
void NnLayerForward(const int16_t* input, const NnLayer* layer, uint16_t patch_stride,
                    int8_t* output);

void NnHiddenLayerForward(const int8_t* input, const NnLayer* layer, int8_t* output);

// Fully connected whatever its kind, and not divided by its scale.
void NnLastLayerForward(const int8_t* input, const NnLayer* layer, int32_t* sums);

}  // namespace dorix
