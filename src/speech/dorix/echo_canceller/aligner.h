// Finds how far the echo lags behind the reference. Each signal is reduced to one bit per sample,
// rising or falling, which no gain and little filtering can change. A window of mixed bits is
// correlated with a longer one of reference bits, once for each step of new signal, until a peak is
// high enough to latch on.

#pragma once

#include <cstddef>
#include <cstdint>

#include "speech/dorix/echo_canceller/aligner_data.h"
#include "speech/dorix/math/circular_buffer.h"
#include "speech/dorix/math/fft.h"

namespace dorix {

struct AlignerResult {
  uint32_t latched = 0;
  int32_t estimated_lag = -1;  // By how many samples the reference window ends past the match.
  int32_t confidence = 0;      // Q15; 1 when every bit agrees.
  int32_t peak_correlation_index = 0;  // Where the match starts in the reference window, or -1.
};

// Holds each bit as the transforms take it: +-0.5 in Q15.
using CircularBitBuffer = CircularBufferInt16;

// What the aligner knows of one of its two signals.
struct AlignerSignal {
  CircularBitBuffer bit_buffer;
  int16_t prev_sample = 0;
  uint64_t count = 0;  // Samples taken in all.
  uint32_t num_samples_needed_for_next_step = 0;
};

// The transforms of one size. An attempt uses one size alone, so every size computes in the arrays
// of the largest.
struct AlignerTransforms {
  FftFixedState reference_fft_state;
  FftFixedState mixed_fft_state;
  InverseFftFixedState inverse_fft_state;
};

struct AlignerState {
  AlignerSignal reference;
  AlignerSignal mixed;
  AlignerTransforms* transforms = nullptr;  // `num_ffts`, the largest first.
  // The reference spectrum that the shared output holds: the transforms that made it, or null, and
  // the reference samples taken by then.
  const AlignerTransforms* reference_spectrum_transforms = nullptr;
  uint64_t reference_spectrum_count = 0;
  Complex<int32_t>* cross_spectrum = nullptr;  // Scratch space.
  bool latched = false;
};

AlignerState* AlignerStateAlloc(const AlignerData* data, AlignerState* out, MemoryArena* arena);
void AlignerStateReset(const AlignerData* data, AlignerState* state);

// Takes as many leading samples of each input as the next attempt still needs. Returns whether it
// made that attempt, which rewrites `result`. Must not be called once it has latched.
bool AlignerProcess(const int16_t* reference, size_t reference_count, const int16_t* mixed,
                    size_t mixed_count, const AlignerData* data, AlignerState* state,
                    AlignerResult* result, size_t* reference_taken, size_t* mixed_taken);

}  // namespace dorix
