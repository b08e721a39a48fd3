// The constants of the aligner (aligner.h).

#pragma once

#include <cstdint>

#include "speech/dorix/echo_canceller/config.h"
#include "speech/dorix/echo_canceller/params.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

struct AlignerData {
  uint32_t min_reference_samples = 0;
  uint32_t max_reference_samples = 0;
  uint32_t min_mixed_samples = 0;
  uint32_t max_mixed_samples = 0;
  // The windows may grow, so there are transforms of each size that they pass through, each
  // half as large as the one before it.
  int32_t max_fft_size = 0;
  int32_t max_fft_shift = 0;  // The bit length of that size.
  int32_t num_ffts = 0;
  int32_t latch_threshold = 0;  // Q15.
  uint32_t signal_step_samples = 0;
  bool slide_reference_signal = false;
};

// The size of the transform that correlates two windows without wrapping round.
int32_t AlignerFftSize(int64_t reference_samples, int64_t mixed_samples);

// Also refuses a sample rate that is not positive.
AlignerData* AlignerDataAlloc(const EchoCancellerParams* params, const AlignerConfig* config,
                              AlignerData* out, MemoryArena* arena);

}  // namespace dorix
