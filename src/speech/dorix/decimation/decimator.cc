/*
 * Puts one interface over the dedicated filters and the cascade. The mode is copied from the
 * parameters into the data, and from then on it selects what is allocated, which kernel a call
 * runs and how much extra input room is reported. A state has to be used with data of the mode it
 * was allocated for, because the mode decides which work buffers it has.
 */
#include "speech/dorix/decimation/decimator.h"

#include <cstdlib>

#include "speech/dorix/memory/log.h"

namespace dorix {
namespace {

// Does not return, so a function that must give a value can end with this call.
[[noreturn]] void UnknownMode(DecimationMode mode) {
  LogError("Unknown decimation mode %d\n", mode);
  std::abort();
}

Progress RunKernel(const DecimatorData& data, DecimatorState* state, InputSamples input,
                   OutputSamples output) {
  // There is no default case, so a value outside the enumerators drops through to the abort below.
  switch (data.mode) {
    case kDecimationMode2To1:
      return DecimateHalfband(input, output);
    case kDecimationMode24kTo16k:
      return Decimate24kTo16k(input, &state->state_24k_to_16k, output);
    case kDecimationMode44k1To16k:
      return Decimate44k1To16k(input, &state->state_44k1_to_16k, output);
    case kDecimationMode48kTo16k:
      return Decimate48kTo16k(input, &state->state_48k_to_16k, output);
    case kDecimationModeGeneric:
      return CascadeProcess(input, data.cascade, &state->cascade, output);
  }
  UnknownMode(data.mode);
}

}  // namespace

DecimatorData* DecimatorDataAlloc(const DecimatorParams* params, DecimatorData* out,
                                  MemoryArena* arena) {
  DecimatorData* const data = MemoryArenaNew(out, arena);
  if (data == nullptr) return nullptr;
  data->mode = params->mode;
  // Parameters of a dedicated mode may describe a cascade as well, such as one halving stage and
  // 3/2 for 48 kHz to 16 kHz. That part is left unused.
  if (data->mode != kDecimationModeGeneric) return data;

  data->cascade.num_halving_stages = params->num_halving_stages;
  // A ratio of 0/0 asks for halving stages alone. It must not reach the allocation below, which
  // checks for a positive denominator.
  if (params->ratio.denominator == 0) return data;
  data->cascade.rational = RationalDecimatorDataAlloc(&params->ratio, nullptr, arena);
  return data->cascade.rational != nullptr ? data : nullptr;
}

DecimatorState* DecimatorStateAlloc(const DecimatorData* data, uint32_t ideal_buffer_size,
                                    DecimatorState* out, MemoryArena* arena) {
  DecimatorState* const state = MemoryArenaNew(out, arena);
  if (state == nullptr) return nullptr;
  // Two modes have buffers whose size depends on the caller; for the others the state struct
  // itself is enough.
  bool ok = true;
  if (data->mode == kDecimationMode44k1To16k) {
    ok = Decimate44k1To16kStateAllocArrays(ideal_buffer_size, &state->state_44k1_to_16k, arena);
  } else if (data->mode == kDecimationModeGeneric) {
    ok = DecimatorStateAllocArrays(data->cascade, ideal_buffer_size, &state->cascade, arena);
  }
  return ok ? state : nullptr;
}

void DecimatorProcess(const int16_t* input, size_t input_count, const DecimatorData* data,
                      DecimatorState* state, size_t* consumed, int16_t* output,
                      size_t output_capacity, size_t* produced) {
  const Progress progress =
      RunKernel(*data, state, {input, input_count}, {output, output_capacity});
  *consumed = progress.consumed;
  *produced = progress.produced;
}

int64_t DecimatorExtraSamplesNeeded(const DecimatorData* data) {
  constexpr int64_t kExtraSamplesByMode[] = {15, 0, 6, 0, 7};
  // The mode is the index into the table, whose entries follow the enum's order, so the range
  // check has to come before the lookup.
  if (data->mode < 0 || data->mode > kDecimationModeGeneric) UnknownMode(data->mode);
  return kExtraSamplesByMode[data->mode];
}

}  // namespace dorix
