/*
 * Turns a pair of sample rates into a plan for the decimator. A table lookup picks the mode;
 * whether or not the pair is listed, the rates are also split into doublings of the output rate
 * and a remaining ratio below 2. A continued fraction then approximates that ratio with a
 * denominator within the bound set by the precision.
 */
#include "speech/dorix/decimation/decimator_params.h"

#include <cmath>
#include <utility>

#include "speech/dorix/memory/log.h"

namespace dorix {
namespace {

constexpr struct {
  int32_t input_rate;
  int32_t output_rate;
  DecimationMode mode;
} kDedicatedModes[] = {
    {16000, 8000, kDecimationMode2To1},        //
    {24000, 16000, kDecimationMode24kTo16k},   //
    {32000, 16000, kDecimationMode2To1},       //
    {44100, 16000, kDecimationMode44k1To16k},  //
    {48000, 16000, kDecimationMode48kTo16k},   //
};

struct Fraction {
  uint64_t numerator;
  uint64_t denominator;

  float DistanceTo(float x) const {
    return std::fabs(static_cast<float>(numerator) / static_cast<float>(denominator) - x);
  }
};

// The continued fraction that ends in `term`, after the convergents `previous` and `last`.
Fraction Continue(Fraction previous, Fraction last, uint64_t term) {
  return {term * last.numerator + previous.numerator,
          term * last.denominator + previous.denominator};
}

// The fraction closest to x, from 1 to 2, within a bound on its denominator. Single precision
// decides which one that is.
Fraction BestFraction(float x, uint64_t max_denominator) {
  // 1/0 stands in for the convergent before the first, so that the same recurrence serves from the
  // first step on.
  Fraction previous{1, 0};
  Fraction last{static_cast<uint64_t>(x), 1};
  // A whole `rest` ends the expansion, as its fractional part of 0 would be the next divisor.
  for (float rest = x; rest != std::trunc(rest);) {
    rest = 1 / (rest - std::trunc(rest));
    const Fraction next = Continue(previous, last, static_cast<uint64_t>(rest));
    if (next.denominator > max_denominator) break;
    previous = std::exchange(last, next);
  }
  // Uses the largest term that keeps the denominator in bounds. For 48000 to 44100 and a bound of
  // 10, the next convergent 12/11 is too large; a term of 10 after 1/0 and 1/1 gives 11/10, closer
  // to 1.088 than 1/1 is.
  const Fraction semiconvergent =
      Continue(previous, last, (max_denominator - previous.denominator) / last.denominator);
  return semiconvergent.DistanceTo(x) < last.DistanceTo(x) ? semiconvergent : last;
}

}  // namespace

void DecimatorParamsInit(int32_t input_sample_rate, int32_t output_sample_rate, int32_t precision,
                         DecimatorParams* params) {
  CHECK_TRUE(input_sample_rate != 0);
  CHECK_INT_LE(output_sample_rate, input_sample_rate);

  *params = {};
  for (const auto& [input_rate, output_rate, mode] : kDedicatedModes) {
    if (input_rate == input_sample_rate && output_rate == output_sample_rate) params->mode = mode;
  }

  // Held in 64 bits because doubling a 32-bit rate could overflow. For 44100 to 8000 it goes to
  // 16000 and 32000, giving two stages and leaving 44100 / 32000, about 1.378.
  int64_t halving_input_rate = output_sample_rate;
  for (; 2 * halving_input_rate <= input_sample_rate; halving_input_rate *= 2) {
    ++params->num_halving_stages;
  }
  if (halving_input_rate == input_sample_rate) return;

  uint64_t max_denominator = 1;
  for (int32_t digit = 0; digit < precision; ++digit) max_denominator *= 10;
  const Fraction ratio =
      BestFraction(static_cast<float>(input_sample_rate) / static_cast<float>(halving_input_rate),
                   max_denominator);
  // Both parts fit in 32 bits: at a precision of 9 the numerator is at most about 2 * 10^9, below
  // 2^31.
  params->ratio = {static_cast<int32_t>(ratio.numerator), static_cast<int32_t>(ratio.denominator)};
}

}  // namespace dorix
