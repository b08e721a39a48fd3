/*
 * Turns 16-bit samples into fewer ones at the ratios 2:1, 3:2 and 3:1 with fixed integer filters.
 * The two functions with a state first top up its history buffer and filter there; if input and
 * output space remain, they carry on in the caller's own samples and save the tail for the next
 * call. When such a call returns, the buffer begins at the next window. It may consume less than
 * it was offered with output space left, so callers must go by the returned Progress.
 */
#include "speech/dorix/decimation/fir_kernels.h"

#include "speech/dorix/decimation/fir.h"

namespace dorix {
namespace {

constexpr Fir<15> kHalfband({-8, 0, 16, 0, -25, 0, 81, 128, 81, 0, -25, 0, 16, 0, -8});

constexpr size_t kPhase0Length = 9;
constexpr size_t kPhase1Length = 10;
// Both phases add up to 270, so a steady input comes out at the same level from either one.
constexpr Fir<kPhase0Length> kPhase0({16, -4, -32, 71, 168, 71, -32, -4, 16});
constexpr Fir<kPhase1Length> kPhase1({8, 6, -18, 20, 119, 119, 20, -18, 6, 8});

constexpr size_t kThirdBandLength = 17;
constexpr Fir<kThirdBandLength> kThirdBand({512, 512, 0, -751, -1088, 0, 2305, 4837, 5868, 4837,
                                            2305, 0, -1088, -751, 0, 512, 512});

// Makes two outputs of every three samples: one with `first`, and one with `second` from
// `kSecondStart` samples further on.
template <size_t kSecondStart, size_t kFirstLength, size_t kSecondLength>
Progress FilterAlternately(const Fir<kFirstLength>& first, const Fir<kSecondLength>& second,
                           InputSamples input, OutputSamples output) {
  // The two counts can be added because the windows end in the order of the outputs. With 12
  // samples and phase 0 first, windows end at 9, 11 and 12: three outputs, and the next window
  // starts at start_of(3) = 4.
  output = output.First(WindowsIn(input.size, kFirstLength, 3) +
                        WindowsIn(input.size, kSecondStart + kSecondLength, 3));
  const auto start_of = [](size_t m) { return m / 2 * 3 + m % 2 * kSecondStart; };
  const auto partial_sums = [=](size_t m) {
    const int16_t* const window = input.data + start_of(m);
    return m % 2 == 0 ? first.PartialSums(window) : second.PartialSums(window);
  };
  WriteFiltered(output, partial_sums, DivideBy<256>(), INT16_MIN);
  return {start_of(output.size), output.size};
}

Progress Filter24k(InputSamples input, bool* next_is_phase0, OutputSamples output) {
  // The start of the second window keeps the window centres 1.5 samples apart in either order: 4,
  // 5.5, 7 from phase 0 on, and 4.5, 6, 7.5 from phase 1 on.
  const Progress progress = *next_is_phase0 ? FilterAlternately<1>(kPhase0, kPhase1, input, output)
                                            : FilterAlternately<2>(kPhase1, kPhase0, input, output);
  // After an odd count the next window belongs to the other phase.
  if (progress.produced % 2 == 1) *next_is_phase0 = !*next_is_phase0;
  return progress;
}

Progress Filter48k(InputSamples input, OutputSamples output) {
  return FilterEvery<3, 16384>(kThirdBand, input, output);
}

// Ends a call whose next window starts at `position` of the input, and returns what it consumed. A
// rest too short for that window is kept whole. A longer one was stopped by a full output, and
// stays with the caller but for the filter's history.
template <typename State>
size_t KeepRest(InputSamples input, size_t position, size_t window_length, State* state) {
  const InputSamples rest = input.From(position);
  return position +
         state->buffer.Assign(rest.size < window_length ? rest : rest.First(State::kHistory));
}

}  // namespace

Progress DecimateHalfband(InputSamples input, OutputSamples output) {
  return FilterEvery<2, 256>(kHalfband, input, output);
}

Progress Decimate24kTo16k(InputSamples input, Decimate24kTo16kState* state, OutputSamples output) {
  const size_t held = state->buffer.count;
  // With eight samples held, three outputs from phase 1 on need 13 samples, so five new ones, and
  // 3 * 3 / 2 + 1 = 5.
  const size_t taken = state->buffer.Append(input.First(3 * output.size / 2 + 1));
  const Progress head = Filter24k(state->buffer.View(), &state->next_is_phase0, output);
  // Going on needs head.consumed >= held, or `start` would wrap below zero. A head that runs short
  // of input leaves at most nine samples, so nine new ones are enough.
  if (taken == input.size || taken < kPhase0Length || head.produced == output.size) {
    state->buffer.Drop(head.consumed);
    return {taken, head.produced};
  }

  const size_t start = head.consumed - held;
  const Progress body =
      Filter24k(input.From(start), &state->next_is_phase0, output.From(head.produced));
  // If phase 1 is next, nine samples are still too few for a window and are all kept.
  const bool ended_on_phase0 = body.produced > 0 && !state->next_is_phase0;
  return {KeepRest(input, start + body.consumed, ended_on_phase0 ? kPhase1Length : kPhase0Length,
                   state),
          head.produced + body.produced};
}

Progress Decimate48kTo16k(InputSamples input, Decimate48kTo16kState* state, OutputSamples output) {
  const size_t held = state->buffer.count;
  const size_t taken = state->buffer.Append(input.First(3 * output.size));
  const Progress head = Filter48k(state->buffer.View(), output);
  if (taken == input.size || input.size <= kThirdBandLength || head.produced == output.size) {
    state->buffer.Drop(head.consumed);
    return {taken, head.produced};
  }

  // Each output moves on by 3 of 17 samples, so 14 to 16 are held between calls. With 14 held, 18
  // more fit, the head makes six outputs and consumes 18, and the body starts at input[4].
  const size_t start = head.consumed - held;
  const Progress body = Filter48k(input.From(start), output.From(head.produced));
  return {KeepRest(input, start + body.consumed, kThirdBandLength, state),
          head.produced + body.produced};
}

}  // namespace dorix
