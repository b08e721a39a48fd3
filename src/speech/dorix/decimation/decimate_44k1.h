// 44.1 kHz to 16 kHz (441:160): a recursive low-pass filter, then an interpolator of ten phases.

#pragma once

#include <cstdint>

#include "speech/dorix/decimation/sample_stream.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

struct Decimate44k1To16kState {
  int32_t iir_state[2] = {};  // The pre-filter's last output, and the one before.
  int32_t* buffer = nullptr;  // Pre-filtered values that wait for the interpolator.
  size_t buffer_capacity = 0;
  size_t buffer_count = 2;  // The stream starts with two zeros.
  uint32_t phase = 0;       // In 1/160 of a buffer position.
};

bool Decimate44k1To16kStateAllocArrays(uint32_t ideal_buffer_size, Decimate44k1To16kState* state,
                                       MemoryArena* arena);

Progress Decimate44k1To16k(InputSamples input, Decimate44k1To16kState* state, OutputSamples output);

}  // namespace dorix
