// The one vector loop behind all of the decimator's filters. An output is first four partial sums;
// four outputs are then summed, scaled and stored together. The taps keep every sum within 32 bits.

#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "simd/simd.h"
#include "speech/dorix/decimation/sample_stream.h"

namespace dorix {

// Most filters clamp symmetrically, and never give -32768.
inline constexpr int16_t kSymmetricFloor = -32767;

// A filter of at least four taps, which reads exactly its own window: where that is not a whole
// number of loads, the last load overlaps the one before, and meets zero taps there.
template <size_t kLength>
class Fir {
 public:
  constexpr explicit Fir(const std::array<int16_t, kLength>& taps) {
    for (size_t i = 0; i < kLength; ++i) {
      padded_taps_[i / kLoad * kLoad + i - LoadStart(i / kLoad)] = taps[i];
    }
  }

  simd::Int32x4 PartialSums(const int16_t* window) const {
    if constexpr (kLength < kLanes) {
      return Times(simd::LoadHalves(window, window + LoadStart(1)), 0);
    } else {
      simd::Int32x4 sums{};
      for (size_t load = 0; load < kLoads; ++load) {
        sums += Times(simd::Load<simd::Int16x8>(window + LoadStart(load)), load);
      }
      return sums;
    }
  }

 private:
  static constexpr size_t kLanes = 8;
  static constexpr size_t kLoad = kLength < kLanes ? kLanes / 2 : kLanes;
  static constexpr size_t kLoads = (kLength + kLoad - 1) / kLoad;

  static constexpr size_t LoadStart(size_t load) { return std::min(load * kLoad, kLength - kLoad); }

  simd::Int32x4 Times(simd::Int16x8 samples, size_t vector) const {
    return simd::MultiplyAddPairs(samples,
                                  simd::Load<simd::Int16x8>(padded_taps_ + vector * kLanes));
  }

  int16_t padded_taps_[kLoads * kLoad] = {};
};

// The scaling of most filters; it truncates toward zero.
template <int32_t kDivisor>
struct DivideBy {
  simd::Int32x4 operator()(simd::Int32x4 sums) const { return sums / kDivisor; }
};

// Fills `output`. `partial_sums(m)` is called once for each output m, in order.
template <typename PartialSums, typename Scale>
void WriteFiltered(OutputSamples output, PartialSums partial_sums, Scale scale, int16_t floor) {
  const simd::Int16x8 floors = simd::Int16x8{} + floor;
  const auto finish = [&](simd::Int32x4 sums) {
    const simd::Int32x4 scaled = scale(sums);
    const simd::Int16x8 samples = simd::SaturatingNarrow(scaled, scaled);
    return samples > floors ? samples : floors;
  };

  constexpr size_t kBlock = 4;
  const size_t blocks = output.size / kBlock;
  for (size_t block = 0; block < blocks; ++block) {
    const size_t m = block * kBlock;
    const simd::Int32x4 sums[] = {partial_sums(m), partial_sums(m + 1), partial_sums(m + 2),
                                  partial_sums(m + 3)};
    const simd::Int16x8 samples = finish(simd::SumLanes(sums[0], sums[1], sums[2], sums[3]));
    std::memcpy(output.data + m, &samples, kBlock * sizeof(int16_t));
  }
  for (size_t m = blocks * kBlock; m < output.size; ++m) {
    output.data[m] = finish(simd::Int32x4{simd::SumLanes(partial_sums(m))})[0];
  }
}

// How many windows of `length` values, `step` apart, fit in `count` values.
constexpr size_t WindowsIn(size_t count, size_t length, size_t step) {
  return count < length ? 0 : (count - length) / step + 1;
}

// Filters every `kStep`th window of the input, while there is room.
template <size_t kStep, int32_t kDivisor, size_t kLength>
Progress FilterEvery(const Fir<kLength>& fir, InputSamples input, OutputSamples output) {
  output = output.First(WindowsIn(input.size, kLength, kStep));
  WriteFiltered(
      output, [fir, input](size_t m) { return fir.PartialSums(input.data + m * kStep); },
      DivideBy<kDivisor>(), kSymmetricFloor);
  return {output.size * kStep, output.size};
}

}  // namespace dorix
