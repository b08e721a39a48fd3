// What the decimator's kernels have in common: the shape of a call, and the few samples that a
// filter carries from one call to the next.

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "speech/dorix/math/sample_range.h"

namespace dorix {

struct Progress {
  size_t consumed = 0;  // Leading input samples that are not needed again.
  size_t produced = 0;
};

// The samples from the start of the filter's next window on. A call first filters these, topped up
// with new input, until its windows lie wholly in the caller's buffer; it then goes on there, so
// that only a handful of samples is ever copied.
template <size_t kCapacity>
struct SampleHistory {
  size_t count = 0;
  int16_t samples[kCapacity] = {};

  InputSamples View() const { return {samples, count}; }

  // Returns how many samples fitted.
  size_t Append(InputSamples input) {
    const size_t taken = std::min(input.size, kCapacity - count);
    std::copy_n(input.data, taken, samples + count);
    count += taken;
    return taken;
  }

  size_t Assign(InputSamples input) {
    count = 0;
    return Append(input);
  }

  void Drop(size_t dropped) {
    if (dropped == 0) return;
    std::copy(samples + dropped, samples + count, samples);
    count -= dropped;
  }
};

}  // namespace dorix
