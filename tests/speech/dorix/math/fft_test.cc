/*
 * Sends a cosine through a forward and an inverse transform, in float and in fixed point, and
 * checks both the spectrum and the signal that comes back. States come from FftStateAlloc, the
 * caller fills their input array, and FftCompute then fills the output array. Further tests let a
 * small transform work in the arrays of a larger one and try sizes that must be refused.
 */
#include "speech/dorix/math/fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/allocation_probe.h"

namespace dorix {
namespace {

// A cosine of three periods, there and back. `gain` is what each direction multiplies by.
template <typename Forward, typename Inverse>
void ExpectRoundTrip(double gain, double tolerance) {
  constexpr int kSize = 16;
  MemoryArena arena;
  const FftData data{kSize};
  auto* const forward = FftStateAlloc<Forward>(&data, nullptr, &arena);
  auto* const inverse = FftStateAlloc<Inverse>(&data, nullptr, &arena);
  ASSERT_TRUE(forward != nullptr && inverse != nullptr);
  // The amplitude of 16000 splits between bin 3 and its mirror image, so bin 3 holds 8000 * 16 =
  // 128000 in float, and 8000 with the fixed gain of 1/16.
  for (int i = 0; i < kSize; ++i) forward->input[i] = 16000 * std::cos(2 * M_PI * 3 * i / kSize);

  FftCompute(forward);
  for (int bin = 0; bin < forward->output_size; ++bin) {
    EXPECT_NEAR(forward->output[bin].real, bin == 3 ? 8000 * kSize * gain : 0, tolerance);
    EXPECT_NEAR(forward->output[bin].imag, 0, tolerance);
    inverse->input[bin] = forward->output[bin];
  }
  FftCompute(inverse);
  for (int i = 0; i < kSize; ++i) {
    // The round trip multiplies by 16 * gain * gain: 16 in float, and 1/16 in fixed point, where
    // 16000 comes back as 1000. The forward input is read again here, so the forward transform
    // must have left it intact.
    EXPECT_NEAR(inverse->output[i], forward->input[i] * kSize * gain * gain, tolerance);
  }
}

TEST(Fft, FloatDoesNotScale) { ExpectRoundTrip<FftFloatState, InverseFftFloatState>(1, 0.1); }

TEST(Fft, FixedDividesByTheSize) {
  ExpectRoundTrip<FftFixedState, InverseFftFixedState>(1.0 / 16, 3);
}

TEST(Fft, ASmallerTransformComputesInTheArraysOfALargerOne) {
  MemoryArena arena;
  const FftData large{32};
  const FftData small{16};
  auto* const host = FftStateAlloc<FftFixedState>(&large, nullptr, &arena);
  auto* const own = FftStateAlloc<FftFixedState>(&small, nullptr, &arena);
  auto* const guest = FftFixedStateAllocInArraysOf(&small, host, nullptr, &arena);
  ASSERT_TRUE(host != nullptr && own != nullptr && guest != nullptr);
  EXPECT_EQ(guest->input, host->input);
  EXPECT_EQ(guest->output, host->output);
  // What lies beyond the smaller size in the shared input must not count.
  for (int i = 0; i < large.fft_size; ++i) host->input[i] = static_cast<int16_t>(i * 997 % 4001);
  std::copy_n(host->input, small.fft_size, own->input);

  FftCompute(guest);
  FftCompute(own);
  for (int bin = 0; bin < own->output_size; ++bin) {
    EXPECT_EQ(guest->output[bin].real, own->output[bin].real) << bin;
    EXPECT_EQ(guest->output[bin].imag, own->output[bin].imag) << bin;
  }
  // Borrowing works in one direction: the arrays of size 16 cannot host a transform of size 32.
  EXPECT_EQ(FftFixedStateAllocInArraysOf(&large, own, nullptr, &arena), nullptr);
}

TEST(Fft, TakesOnlyPowersOfTwoAndComputesTheSmallestWithoutAllocating) {
  MemoryArena arena;
  FftFixedState state;
  // The last is twice a prime, and would take megabytes of stack.
  for (const FftData data : {FftData{1}, FftData{7}, FftData{2 * 1000003}}) {
    EXPECT_EQ(FftStateAlloc(&data, &state, &arena), nullptr) << data.fft_size;
  }
  const FftData smallest{2};
  ASSERT_NE(FftStateAlloc(&smallest, &state, &arena), nullptr);
  EXPECT_EQ(test::MeasureHeapUse([&] { FftCompute(&state); }).allocations, 0);
}

}  // namespace
}  // namespace dorix
