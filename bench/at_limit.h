// For the benchmarks of the slowest files that base/cost_limits.h lets through: for each kind of
// work that it bounds, the largest model or configuration that still loads, run at its worst.

#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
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

// For a network whose length a run's own limit or 16-bit ids bound, rather than a second's: the
// longest that loads at one run a second, up to `longest`; and one run a second more often than the
// most at which that still loads, the longest that loads then, which is at least half as long. So
// the network is nearly as large as one may be, and counted at the limit of a second.
// `loads(runs_per_second, length)` must hold for a length of 1 at one run a second.
struct RunsAndLength {
  int64_t runs_per_second;
  int64_t length;
};
template <typename Loads>
RunsAndLength LongestAtLimit(int64_t longest, Loads loads) {
  const int64_t length =
      LargestThatLoads(1, longest + 1, [&](int64_t size) { return loads(1, size); });
  const int64_t runs = 1 + LargestThatLoads(1, 1000, [&](int64_t runs_per_second) {
                         return loads(runs_per_second, length);
                       });
  return {runs, LargestThatLoads(std::max<int64_t>(length / 2, 1), length + 1,
                                 [&](int64_t size) { return loads(runs, size); })};
}

// Shows what share of the limit the file is counted as.
inline void MarkShareOfLimit(benchmark::State& state, int64_t operations_per_second) {
  state.counters["of_limit"] =
      static_cast<double>(operations_per_second) / static_cast<double>(kMaxOperationsPerSecond);
}

}  // namespace bench
