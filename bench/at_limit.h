// For the benchmarks of the slowest files that base/cost_limits.h lets through: for each kind of
// work that it bounds, the largest model or configuration that still loads, run at its worst.

#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "base/cost_limits.h"
#include "platform/log_stand_in.h"

namespace bench {

// The largest value in [low, high) for which `loads` holds. It must hold for `low`, and never for a
// value above one for which it does not.
template <typename Loads>
int64_t LargestThatLoads(int64_t low, int64_t high, Loads loads) {
  // The refusals on the way are expected, and their log lines would only bury the results.
  platform::RedirectLog([](int, const char*, const char*) {});
  while (high - low > 1) {
    const int64_t middle = low + (high - low) / 2;
    (loads(middle) ? low : high) = middle;
  }
  platform::RedirectLog(nullptr);
  return low;
}

// Shows what share of the limit the file is counted as.
inline void MarkShareOfLimit(benchmark::State& state, int64_t operations_per_second) {
  state.counters["of_limit"] =
      static_cast<double>(operations_per_second) / static_cast<double>(kMaxOperationsPerSecond);
}

}  // namespace bench
