// The dedicated filters for the ratios 2:1, 3:2 and 3:1.

#pragma once

#include "speech/dorix/decimation/sample_stream.h"

namespace dorix {

// Keeps no history: the caller offers the 13 or 14 unconsumed samples again.
Progress DecimateHalfband(InputSamples input, OutputSamples output);

struct Decimate24kTo16kState {
  static constexpr size_t kHistory = 8;  // Zeros, at the start of the stream.

  SampleHistory<17> buffer{kHistory};
  bool next_is_phase0 = true;
};

Progress Decimate24kTo16k(InputSamples input, Decimate24kTo16kState* state, OutputSamples output);

struct Decimate48kTo16kState {
  static constexpr size_t kHistory = 14;  // Zeros, at the start of the stream.

  SampleHistory<32> buffer{kHistory};
};

Progress Decimate48kTo16k(InputSamples input, Decimate48kTo16kState* state, OutputSamples output);

}  // namespace dorix
