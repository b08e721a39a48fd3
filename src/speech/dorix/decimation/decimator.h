// Lowers the sample rate of a stream of 16-bit samples. Five common pairs of rates have filters of
// their own; every other pair runs a cascade. All counts are samples.

#pragma once

#include <cstddef>
#include <cstdint>

#include "speech/dorix/decimation/cascade.h"
#include "speech/dorix/decimation/decimate_44k1.h"
#include "speech/dorix/decimation/decimator_params.h"
#include "speech/dorix/decimation/fir_kernels.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

struct DecimatorData {
  DecimationMode mode;
  CascadeData cascade;  // Generic mode only.
};

// Only the member of the data's mode is in use; the 2:1 mode has none.
struct DecimatorState {
  Decimate24kTo16kState state_24k_to_16k;
  Decimate44k1To16kState state_44k1_to_16k;
  Decimate48kTo16kState state_48k_to_16k;
  CascadeState cascade;
};

DecimatorData* DecimatorDataAlloc(const DecimatorParams* params, DecimatorData* out,
                                  MemoryArena* arena);

// `ideal_buffer_size` is how many samples the caller means to offer at once. It sizes the work
// buffers, must be positive, and never changes the output.
DecimatorState* DecimatorStateAlloc(const DecimatorData* data, uint32_t ideal_buffer_size,
                                    DecimatorState* out, MemoryArena* arena);

// Writes `produced` samples to the output, and says how many leading input samples the caller may
// drop. Call it again, advancing both, until both counts are 0; then offer the rest of the input
// again, followed by new samples.
void DecimatorProcess(const int16_t* input, size_t input_count, const DecimatorData* data,
                      DecimatorState* state, size_t* consumed, int16_t* output,
                      size_t output_capacity, size_t* produced);

// The room that the caller's input buffer needs beyond the samples that become output.
int64_t DecimatorExtraSamplesNeeded(const DecimatorData* data);

}  // namespace dorix
