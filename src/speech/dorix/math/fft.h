// Real FFTs in float and in Q15, through KISS FFT. The caller fills a state's `input`, computes,
// and reads its `output`.
//
// The float transforms do not scale, so there and back multiplies by the size. The fixed-point ones
// each divide by the size, so callers scale a quiet input up first to keep its low bits.

#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

template <typename Scalar>
struct Complex {
  Scalar real;
  Scalar imag;
};

enum class FftDirection { kForward, kInverse };

struct FftData {
  int32_t fft_size = 0;  // Real samples. The spectrum has fft_size / 2 + 1 bins.
};

template <typename Scalar, FftDirection kDirection>
struct FftState {
  static constexpr bool kInverse = kDirection == FftDirection::kInverse;
  using Input = std::conditional_t<kInverse, Complex<Scalar>, Scalar>;
  using Output = std::conditional_t<kInverse, Scalar, Complex<Scalar>>;

  int32_t input_size = 0;
  Input* input = nullptr;
  int32_t output_size = 0;
  Output* output = nullptr;
  int32_t config_size = 0;
  Scalar* config = nullptr;  // KISS FFT's tables and scratch space.
};

using FftFloatState = FftState<float, FftDirection::kForward>;
using FftFixedState = FftState<int16_t, FftDirection::kForward>;
using InverseFftFloatState = FftState<float, FftDirection::kInverse>;
using InverseFftFixedState = FftState<int16_t, FftDirection::kInverse>;

// The smallest power of two that is not below `samples`, which must be at most 2^62.
constexpr int64_t FftSizeFor(int64_t samples) {
  int64_t size = 1;
  while (size < samples) size *= 2;
  return size;
}

// A butterfly of a transform, in the units of base/cost_limits.h: some ten operations as measured
// in either scalar type.
inline constexpr int64_t kOperationsPerButterfly = 10;

// The work of one transform of `fft_size` points, a power of two: a butterfly for each pair of
// points at each stage.
constexpr int64_t FftOperations(int64_t fft_size) {
  int64_t stages = 0;
  while ((int64_t{1} << stages) < fft_size) ++stages;
  return kOperationsPerButterfly * fft_size / 2 * stages;
}

inline FftData* FftDataAlloc(int32_t fft_size, FftData* out, MemoryArena* arena) {
  FftData* const data = MemoryArenaNew(out, arena);
  if (data != nullptr) data->fft_size = fft_size;
  return data;
}

// Fails for a size that is not a power of two, or is 1. Name the state's type when `out` is null.
template <typename State>
State* FftStateAlloc(const FftData* data, State* out, MemoryArena* arena);

// The same, but the state computes in the arrays of `larger`, and fails when they are smaller:
// transforms that never run at once need only one set. Only the configuration is its own.
template <typename State>
State* FftStateAllocInArraysOf(const FftData* data, const State* larger, State* out,
                               MemoryArena* arena);

// Leaves `input` as it was.
template <typename State>
void FftCompute(State* state);

template <typename State>
void FftStateReset(State* state) {
  std::fill_n(state->input, state->input_size, typename State::Input{});
  std::fill_n(state->output, state->output_size, typename State::Output{});
}

// Only the fixed-point build of fft.cc can instantiate these.
extern template FftFixedState* FftStateAlloc(const FftData*, FftFixedState*, MemoryArena*);
extern template InverseFftFixedState* FftStateAlloc(const FftData*, InverseFftFixedState*,
                                                    MemoryArena*);
extern template FftFixedState* FftStateAllocInArraysOf(const FftData*, const FftFixedState*,
                                                       FftFixedState*, MemoryArena*);
extern template InverseFftFixedState* FftStateAllocInArraysOf(const FftData*,
                                                              const InverseFftFixedState*,
                                                              InverseFftFixedState*, MemoryArena*);
extern template void FftCompute(FftFixedState*);
extern template void FftCompute(InverseFftFixedState*);

// For callers that work in fixed point alone.
using FftFixedData = FftData;
inline constexpr auto& FftFixedDataAlloc = FftDataAlloc;
inline constexpr auto& FftFixedStateAlloc = FftStateAlloc<FftFixedState>;
inline constexpr auto& FftFixedStateAllocInArraysOf = FftStateAllocInArraysOf<FftFixedState>;
inline constexpr auto& FftFixedCompute = FftCompute<FftFixedState>;
inline constexpr auto& FftFixedStateReset = FftStateReset<FftFixedState>;
inline constexpr auto& InverseFftFixedStateAlloc = FftStateAlloc<InverseFftFixedState>;
inline constexpr auto& InverseFftFixedStateAllocInArraysOf =
    FftStateAllocInArraysOf<InverseFftFixedState>;
inline constexpr auto& InverseFftFixedCompute = FftCompute<InverseFftFixedState>;

}  // namespace dorix
