// What an echo configuration may cost. Within these limits a canceller fits in kMaxObjectBytes, one
// frame or one attempt to align stays below kMaxOperationsPerFrame, and a call spends some tens of
// microseconds on each sample at the very most.

#pragma once

#include <cstdint>

#include "base/cost_limits.h"

namespace dorix {

inline constexpr int64_t kMaxAlignerFftSize = 1 << 20;
inline constexpr int64_t kMaxEraserFrameSize = 1 << 18;
inline constexpr int64_t kMaxSubbandBytes = kMaxObjectBytes / 2;

// How often the work on one sample may be repeated: by the aligner's overlapping attempts, by
// smoothing passes, or for the lags of a correlation.
inline constexpr int64_t kMaxPassesPerSample = 1024;

}  // namespace dorix
