// Compiled once for each build of KISS FFT, whose kiss_fft_scalar picks the states that it serves.

#include "speech/dorix/math/fft.h"

#include <kiss_fftr.h>

namespace dorix {
namespace {

using Forward = FftState<kiss_fft_scalar, FftDirection::kForward>;
using Inverse = FftState<kiss_fft_scalar, FftDirection::kInverse>;

static_assert(sizeof(Complex<kiss_fft_scalar>) == sizeof(kiss_fft_cpx));

}  // namespace

template <typename State>
State* FftStateAllocInArraysOf(const FftData* data, const State* larger, State* out,
                               MemoryArena* arena) {
  const int32_t size = data->fft_size;
  // KISS FFT puts one value on the stack for each unit of a prime factor above 5, without a limit.
  if (size < 2 || size != FftSizeFor(size)) return nullptr;
  const int32_t bins = size / 2 + 1;
  const int32_t input_size = State::kInverse ? bins : size;
  const int32_t output_size = State::kInverse ? size : bins;
  if (larger != nullptr && (larger->input_size < input_size || larger->output_size < output_size)) {
    return nullptr;
  }
  State* const state = MemoryArenaNew(out, arena);
  if (state == nullptr) return nullptr;

  state->input_size = input_size;
  state->output_size = output_size;
  if (larger != nullptr) {
    state->input = larger->input;
    state->output = larger->output;
  } else if (!MemoryArenaAllocArray(input_size, &state->input, arena) ||
             !MemoryArenaAllocArray(output_size, &state->output, arena)) {
    return nullptr;
  }
  // The arrays come first: a size whose arrays the arena granted cannot overflow KISS FFT's sums.
  size_t bytes = 0;
  kiss_fftr_alloc(size, State::kInverse, nullptr, &bytes);
  state->config_size = (bytes + sizeof(kiss_fft_scalar) - 1) / sizeof(kiss_fft_scalar);
  if (!MemoryArenaAllocArray(state->config_size, &state->config, arena)) return nullptr;
  if (!IsTrial(arena)) kiss_fftr_alloc(size, State::kInverse, state->config, &bytes);
  return state;
}

template <typename State>
State* FftStateAlloc(const FftData* data, State* out, MemoryArena* arena) {
  return FftStateAllocInArraysOf<State>(data, nullptr, out, arena);
}

template <typename State>
void FftCompute(State* state) {
  auto* const config = reinterpret_cast<kiss_fftr_cfg>(state->config);
  if constexpr (State::kInverse) {
    kiss_fftri(config, reinterpret_cast<const kiss_fft_cpx*>(state->input), state->output);
  } else {
    kiss_fftr(config, state->input, reinterpret_cast<kiss_fft_cpx*>(state->output));
  }
}

template Forward* FftStateAlloc(const FftData*, Forward*, MemoryArena*);
template Inverse* FftStateAlloc(const FftData*, Inverse*, MemoryArena*);
template Forward* FftStateAllocInArraysOf(const FftData*, const Forward*, Forward*, MemoryArena*);
template Inverse* FftStateAllocInArraysOf(const FftData*, const Inverse*, Inverse*, MemoryArena*);
template void FftCompute(Forward*);
template void FftCompute(Inverse*);

}  // namespace dorix
