/*
 * Correlates a window of mixed bits with a longer window of reference bits and reports the lag at
 * which they match best. AlignerProcess takes in samples until both signals have what the next
 * attempt needs; the attempt picks the transform size for the current windows, correlates by way
 * of the spectra, and turns the peak into a lag and a confidence. A confidence that reaches the
 * threshold latches the state, and AlignerStateReset unlatches it. The transform sizes share their
 * arrays, so a spectrum is lost once another size is computed.
 */
#include "speech/dorix/echo_canceller/aligner.h"

#include <algorithm>
#include <cstdlib>

#include "base/arithmetic.h"
#include "speech/dorix/echo_canceller/complex_arithmetic.h"
#include "speech/dorix/echo_canceller/spectrum_scaling.h"
#include "speech/dorix/math/fixed_math.h"
#include "speech/dorix/memory/log.h"

namespace dorix {
namespace {

constexpr int kHalfQ15Bits = 14;
constexpr int16_t kHalfQ15 = 1 << kHalfQ15Bits;
constexpr int32_t kNoPeak = -1;

// Each size takes its own configuration, in the arrays of `largest` unless it is null.
bool TransformsAlloc(int32_t fft_size, const AlignerTransforms* largest,
                     AlignerTransforms* transforms, MemoryArena* arena) {
  const FftFixedData fft_data{fft_size};
  const auto arrays_of = [&](auto member) {
    return largest != nullptr ? &(largest->*member) : nullptr;
  };
  return FftFixedStateAllocInArraysOf(&fft_data, arrays_of(&AlignerTransforms::reference_fft_state),
                                      &transforms->reference_fft_state, arena) != nullptr &&
         FftFixedStateAllocInArraysOf(&fft_data, arrays_of(&AlignerTransforms::mixed_fft_state),
                                      &transforms->mixed_fft_state, arena) != nullptr &&
         InverseFftFixedStateAllocInArraysOf(&fft_data,
                                             arrays_of(&AlignerTransforms::inverse_fft_state),
                                             &transforms->inverse_fft_state, arena) != nullptr;
}

// The first sample is compared with 0, so it counts as rising unless it is negative.
void SignalReset(uint32_t first_intake, AlignerSignal* signal) {
  CircularBufferInt16Reset(&signal->bit_buffer);
  signal->prev_sample = 0;
  signal->count = 0;
  signal->num_samples_needed_for_next_step = first_intake;
}

// Stops at the number still needed, so an attempt sees the same windows however the caller divides
// its input. An unchanged sample counts as rising: after 0, the samples 5, 5, 3 give +, +, -.
// Because prev_sample outlives the call, the first bit of a new block is compared with the end of
// the last one.
size_t TakeSamples(const int16_t* samples, size_t count, AlignerSignal* signal) {
  const size_t taken = std::min<size_t>(count, signal->num_samples_needed_for_next_step);
  for (size_t i = 0; i < taken; ++i) {
    signal->bit_buffer.Push(signal->prev_sample <= samples[i] ? kHalfQ15 : -kHalfQ15);
    signal->prev_sample = samples[i];
  }
  // Goes on counting when the window has stopped growing, so Correlate can tell from it whether
  // the reference has changed.
  signal->count += taken;
  signal->num_samples_needed_for_next_step -= taken;
  return taken;
}

bool HasEnoughSignal(const AlignerData* data, size_t reference_bits, size_t mixed_bits) {
  if (reference_bits < data->min_reference_samples || mixed_bits < data->min_mixed_samples) {
    LogError(
        "Not enough reference (have %zu, need %d) or mixed (have %zu, need %d) samples "
        "available.\n",
        reference_bits, static_cast<int>(data->min_reference_samples), mixed_bits,
        static_cast<int>(data->min_mixed_samples));
    return false;
  }
  // With at most one extra reference bit there are only the lags 0 and 1. Both are ends of the
  // range, where FindPeak accepts nothing. The check also keeps the difference of the two unsigned
  // sizes in Attempt from wrapping.
  if (reference_bits <= mixed_bits + 1) {
    LogError(
        "There is not enough extra reference signal (compared to the mixed signal) to compute an "
        "alignment.\n");
    return false;
  }
  return true;
}

// Unrolls the ring from its oldest bit on. The zeros behind the bits keep the circular correlation
// from wrapping one end of a window onto the other, and they overwrite what a longer window or
// another size left in the shared array.
void TransformBits(const CircularBitBuffer& bits, FftFixedState* fft) {
  bits.CopyFrom(bits.read_index, bits.Size(), fft->input);
  std::fill(fft->input + bits.Size(), fft->input + fft->input_size, 0);
  FftFixedCompute(fft);
}

// Leaves the correlation in the inverse transform's output, and returns the right shift that it
// has been given.
int Correlate(AlignerState* state, AlignerTransforms* transforms) {
  // A reference window that does not slide is transformed only once for each size.
  if (state->reference_spectrum_transforms != transforms ||
      state->reference_spectrum_count != state->reference.count) {
    TransformBits(state->reference.bit_buffer, &transforms->reference_fft_state);
    state->reference_spectrum_transforms = transforms;
    state->reference_spectrum_count = state->reference.count;
  }
  // Each attempt follows a new step of mixed signal, so this spectrum is always made afresh.
  TransformBits(state->mixed.bit_buffer, &transforms->mixed_fft_state);

  const Complex<int16_t>* const reference = transforms->reference_fft_state.output;
  const Complex<int16_t>* const mixed = transforms->mixed_fft_state.output;
  const int32_t num_bins = transforms->inverse_fft_state.output_size / 2;
  for (int32_t k = 0; k < num_bins; ++k) {
    // With the mixed side conjugated, output i sums reference[i + n] * mixed[n], so the index of
    // the peak is where the match starts in the reference window. The parts are widened first
    // because a product of two 16-bit values needs 32 bits.
    state->cross_spectrum[k] =
        ComplexCast<int32_t>(reference[k]) * Conjugate(ComplexCast<int32_t>(mixed[k]));
  }
  // One shift serves all bins, so the correlation keeps its shape, and Confidence can undo the
  // shift with a single exponent.
  const int shift = ShiftToFit16Bits(state->cross_spectrum, num_bins);
  ShiftSpectrum(state->cross_spectrum, num_bins, shift, transforms->inverse_fft_state.input);
  InverseFftFixedCompute(&transforms->inverse_fft_state);
  return shift;
}

// An echo may be inverted, so the sign does not count.
int16_t Height(int16_t correlation) { return static_cast<int16_t>(Magnitude(correlation)); }

// The first of the highest lags, unless it lies at an end or nothing falls off behind it: then the
// true peak may be outside the range.
int32_t FindPeak(const int16_t* correlation, int32_t last_lag) {
  const auto lower = [](int16_t a, int16_t b) { return Height(a) < Height(b); };
  const int16_t* const last = correlation + last_lag;
  // Heights of 1, 5, 5, 5, 2 give no peak: the first 5 is chosen, but the lags between it and the
  // last are no lower. Heights of 1, 2, 3, 9, 2 give index 3, since there the last lag is the only
  // one behind the peak. Taking it in that case also keeps the range below from being empty.
  const int16_t* const peak = std::max_element(correlation, last + 1, lower);
  if (peak == correlation || peak == last) return kNoPeak;
  // The last lag counts only where no other one follows the peak.
  const int16_t tail = *std::min_element(peak + 1, std::max(last, peak + 2), lower);
  return lower(tail, *peak) ? static_cast<int32_t>(peak - correlation) : kNoPeak;
}

// The agreeing bits less the others, as a Q15 share of the mixed window. `exponent` undoes the
// scaling of the transforms.
int32_t Confidence(int16_t peak, int exponent, size_t mixed_bits) {
  // If 750 of 1000 mixed bits agree and 250 do not, the surplus is 500 and the result 16384, or
  // 0.5. The division relies on HasEnoughSignal and on a minimum mixed length above zero.
  const int64_t height = Height(peak);
  const int64_t surplus = exponent >= 0 ? height << exponent : height >> -exponent;
  return SaturateToInt32((surplus << 15) / static_cast<int64_t>(mixed_bits));
}

void Attempt(const AlignerData* data, AlignerState* state, AlignerResult* result) {
  // Set before the early returns, so that an attempt without a usable peak has confidence 0 and
  // cannot reach a positive threshold.
  result->estimated_lag = 0;
  result->confidence = 0;
  const size_t reference_bits = state->reference.bit_buffer.Size();
  const size_t mixed_bits = state->mixed.bit_buffer.Size();
  if (!HasEnoughSignal(data, reference_bits, mixed_bits)) return;

  const int32_t fft_shift = BitLength(AlignerFftSize(reference_bits, mixed_bits));
  // The sizes halve from one index to the next. If the largest is 2048 (bit length 12) and these
  // windows need 1024 (bit length 11), the index is 1.
  AlignerTransforms* const transforms = &state->transforms[data->max_fft_shift - fft_shift];
  const int shift = Correlate(state, transforms);
  const int16_t* const correlation = transforms->inverse_fft_state.output;
  const auto last_lag = static_cast<int32_t>(reference_bits - mixed_bits);
  const int32_t peak = FindPeak(correlation, last_lag);
  result->peak_correlation_index = peak;
  if (peak == kNoPeak) return;
  // With 1000 reference bits and 400 mixed bits, last_lag is 600. A peak at 480 means that the
  // match covers 480 to 879, so the reference window ends 120 samples past it.
  result->estimated_lag = last_lag - peak;
  // The three transforms leave 1 / size^2 of the correlation, and two agreeing bits give 2^28.
  const int exponent = shift + 2 * (fft_shift - 1) - 2 * kHalfQ15Bits;
  result->confidence = Confidence(correlation[peak], exponent, mixed_bits);
}

}  // namespace

AlignerState* AlignerStateAlloc(const AlignerData* data, AlignerState* out, MemoryArena* arena) {
  AlignerState* const state = MemoryArenaNew(out, arena);
  if (state == nullptr ||
      !CircularBufferInt16Alloc(data->max_reference_samples, RingLayout::kPlain,
                                &state->reference.bit_buffer, arena) ||
      !CircularBufferInt16Alloc(data->max_mixed_samples, RingLayout::kPlain,
                                &state->mixed.bit_buffer, arena) ||
      !MemoryArenaAllocArray(data->max_fft_size / 2, &state->cross_spectrum, arena) ||
      !MemoryArenaNewArray(data->num_ffts, &state->transforms, arena)) {
    return nullptr;
  }
  // The largest size must come first: the others are handed its arrays, which are long enough for
  // them.
  for (int32_t i = 0; i < data->num_ffts; ++i) {
    const AlignerTransforms* const largest = i > 0 ? &state->transforms[0] : nullptr;
    if (!TransformsAlloc(data->max_fft_size >> i, largest, &state->transforms[i], arena)) {
      return nullptr;
    }
  }
  if (!IsTrial(arena)) AlignerStateReset(data, state);
  return state;
}

void AlignerStateReset(const AlignerData* data, AlignerState* state) {
  SignalReset(data->min_reference_samples, &state->reference);
  // Windows that slide together must end together.
  SignalReset(data->slide_reference_signal ? data->min_reference_samples : data->min_mixed_samples,
              &state->mixed);
  // Without this, a reset could bring back the same size and the same count of samples, and
  // Correlate would take the old reference spectrum for the new one.
  state->reference_spectrum_transforms = nullptr;
  state->latched = false;
}

bool AlignerProcess(const int16_t* reference, size_t reference_count, const int16_t* mixed,
                    size_t mixed_count, const AlignerData* data, AlignerState* state,
                    AlignerResult* result, size_t* reference_taken, size_t* mixed_taken) {
  if (state->latched) {
    LogError("Can't align after latching.\n");
    std::abort();
  }
  *reference_taken = TakeSamples(reference, reference_count, &state->reference);
  *mixed_taken = TakeSamples(mixed, mixed_count, &state->mixed);
  // The signals fill up independently. One that is complete takes nothing more until the other has
  // caught up.
  if (state->reference.num_samples_needed_for_next_step > 0 ||
      state->mixed.num_samples_needed_for_next_step > 0) {
    return false;
  }

  // An attempt that finds nothing still counts: the next step is requested and the call returns
  // true.
  Attempt(data, state, result);
  state->latched = result->confidence >= data->latch_threshold;
  result->latched = state->latched;

  // A reference that does not slide keeps a need of 0, so no more of it is taken and its spectrum
  // can be used again, while the mixed window moves on.
  state->mixed.num_samples_needed_for_next_step = data->signal_step_samples;
  if (data->slide_reference_signal) {
    state->reference.num_samples_needed_for_next_step = data->signal_step_samples;
  }
  return true;
}

}  // namespace dorix
