// A stretch of samples that someone else owns. Only First copes with a count beyond its size.

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace dorix {

template <typename Sample>
struct SampleRange {
  Sample* data;
  size_t size;

  SampleRange From(size_t offset) const { return {data + offset, size - offset}; }
  SampleRange First(size_t count) const { return {data, std::min(count, size)}; }

  // Steps over the first `count` samples and returns them.
  Sample* Take(size_t count) {
    *this = From(count);
    return data - count;
  }
};

using InputSamples = SampleRange<const int16_t>;
using OutputSamples = SampleRange<int16_t>;

}  // namespace dorix
