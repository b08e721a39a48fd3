/*
 * Resamples in two steps that share one buffer in the state. A recursive filter appends its values
 * to the buffer; an interpolator then applies six taps at fractional positions and moves the
 * values it has not passed to the front. The outer loop alternates the two until no output comes,
 * so input longer than the buffer is still worked through in one call.
 */
#include "speech/dorix/decimation/decimate_44k1.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "speech/dorix/decimation/fir.h"

namespace dorix {
namespace {

constexpr size_t kTaps = 6;
constexpr size_t kMaxBufferCapacity = 65535;

// An output lies kStep / kPhases buffer positions after the one before.
constexpr size_t kStep = 441;
constexpr size_t kPhases = 160;
constexpr size_t kPhasesPerRow = 16;

// Every row sums to 144, and the pre-filter's gain is 64 * 16 / 9: together 2^kGainBits.
constexpr int kGainBits = 14;
constexpr int32_t kDecimate44k1Taps[kPhases / kPhasesPerRow][kTaps] = {
    {19, 33, 37, 34, 20, 1},  //
    {17, 32, 36, 34, 22, 3},  //
    {15, 30, 36, 35, 23, 5},  //
    {13, 29, 36, 35, 24, 7},  //
    {11, 27, 36, 35, 26, 9},  //
    {9, 26, 35, 36, 27, 11},  //
    {7, 24, 35, 36, 29, 13},  //
    {5, 23, 35, 36, 30, 15},  //
    {3, 22, 34, 37, 31, 17},  //
    {1, 20, 34, 37, 33, 19},  //
};

// Two poles of radius 0.75. Returns how many samples the buffer had room for.
size_t Decimate44k1PreFilter(InputSamples input, Decimate44k1To16kState* state) {
  // The count starts at 2 and the capacity is at least 6, so this difference does not go below 0.
  input = input.First(state->buffer_capacity - state->buffer_count);
  int32_t* const filtered = state->buffer + state->buffer_count;
  int32_t last = state->iir_state[0];
  int32_t before_last = state->iir_state[1];
  for (size_t i = 0; i < input.size; ++i) {
    // A steady input of 9 settles at 1024, since 1024 + 576 - 576 = 1024. The interpolator's taps
    // raise that to 1024 * 144 = 147456, and the shift by 14 brings it back to 9.
    filtered[i] = last + 64 * input.data[i] - 9 * before_last / 16;
    before_last = last;
    last = filtered[i];
  }
  state->iir_state[0] = last;
  state->iir_state[1] = before_last;
  state->buffer_count += input.size;
  return input.size;
}

simd::Int32x4 PartialSums(const int32_t* window, const int32_t* taps) {
  using simd::Int32x4;
  // The second load starts at value 2 to stay within the six. Its first two lanes repeat values 2
  // and 3, which the first load has already counted, so their taps are masked to 0.
  constexpr Int32x4 kLastTwoLanes{0, 0, -1, -1};
  return simd::Load<Int32x4>(window) * simd::Load<Int32x4>(taps) +
         simd::Load<Int32x4>(window + 2) * (simd::Load<Int32x4>(taps + 2) & kLastTwoLanes);
}

// Returns how many samples it wrote, and drops the values that it has passed.
size_t Decimate44k1Interpolate(Decimate44k1To16kState* state, OutputSamples output) {
  const size_t windows = WindowsIn(state->buffer_count, kTaps, 1);
  if (windows == 0) return 0;
  // Counts the outputs whose window starts before `windows`. With 6 windows and a phase of 0 that
  // is (960 - 1) / 441 + 1 = 3, at times 0, 441 and 882.
  output = output.First(WindowsIn(windows * kPhases - state->phase, 1, kStep));

  int32_t* const buffer = state->buffer;
  const auto time_of = [phase = state->phase](uint32_t m) -> uint32_t { return phase + m * kStep; };
  const auto partial_sums = [=](size_t m) {
    // Time 441 falls in row 27, which means buffer position 2 and table row 7; the remaining 9/160
    // is dropped.
    const uint32_t row = time_of(m) / kPhasesPerRow;
    return PartialSums(buffer + row / std::size(kDecimate44k1Taps),
                       kDecimate44k1Taps[row % std::size(kDecimate44k1Taps)]);
  };
  // The shift rounds down, where DivideBy truncates toward zero: a sum of -1 stays -1.
  const auto floor_shift = [](simd::Int32x4 sums) { return sums >> kGainBits; };
  WriteFiltered(output, partial_sums, floor_shift, kSymmetricFloor);

  const size_t passed = time_of(output.size) / kPhases;
  state->phase = time_of(output.size) % kPhases;
  // Cannot go below 0: the last output starts before `windows`, which is the count less 5, and one
  // more step passes at most 2 positions beyond that.
  state->buffer_count -= passed;
  std::memmove(buffer, buffer + passed, state->buffer_count * sizeof(*buffer));
  return output.size;
}

}  // namespace

bool Decimate44k1To16kStateAllocArrays(uint32_t ideal_buffer_size, Decimate44k1To16kState* state,
                                       MemoryArena* arena) {
  // With less than one window the interpolator could never run.
  state->buffer_capacity = std::clamp<size_t>(ideal_buffer_size, kTaps, kMaxBufferCapacity);
  return MemoryArenaAllocArray(state->buffer_capacity, &state->buffer, arena);
}

Progress Decimate44k1To16k(InputSamples input, Decimate44k1To16kState* state,
                           OutputSamples output) {
  Progress progress;
  for (;;) {
    progress.consumed += Decimate44k1PreFilter(input.From(progress.consumed), state);
    const size_t written = Decimate44k1Interpolate(state, output.From(progress.produced));
    // Nothing is written when the output is full or fewer than six values are buffered. In the
    // second case the input has run out, as the buffer has room for six.
    if (written == 0) return progress;
    progress.produced += written;
  }
}

}  // namespace dorix
