// Builds the structures of echo_canceller.h.

#include <algorithm>

#include "speech/dorix/echo_canceller/echo_canceller.h"
#include "speech/dorix/echo_canceller/echo_canceller_cost.h"

namespace dorix {

EchoCancellerData* EchoCancellerDataAlloc(const EchoCancellerParams* params,
                                          const EchoCancellerConfig* config, EchoCancellerData* out,
                                          MemoryArena* arena) {
  EchoCancellerData* const data = MemoryArenaNew(out, arena);
  // The parts are built in the caller's arena, each inside the structure just made, and the first
  // failure ends the chain. The cost check has to stay last, because it is given the finished
  // data.
  if (data == nullptr ||
      AlignerDataAlloc(params, &config->aligner_config, &data->aligner_data, arena) == nullptr ||
      EraserDataAlloc(params, &config->eraser_config, &data->eraser_data, arena) == nullptr ||
      !MsToSamples(params, config->sample_buffer_history_ms,
                   &data->sample_buffer_history_samples)) {
    return nullptr;
  }
  data->precomputed_alignment = config->precomputed_alignment;
  return EchoCancellerCostIsBearable(params, data, arena) ? data : nullptr;
}

EchoCancellerState* EchoCancellerStateAlloc(const EchoCancellerData* data, EchoCancellerState* out,
                                            MemoryArena* arena) {
  // Both rings get the same size: the configured history and, on top of it, the most reference
  // samples that the aligner's data names.
  const int64_t capacity =
      data->sample_buffer_history_samples + data->aligner_data.max_reference_samples;
  EchoCancellerState* const state = MemoryArenaNew(out, arena);
  if (state == nullptr ||
      AlignerStateAlloc(&data->aligner_data, &state->aligner_state, arena) == nullptr ||
      EraserStateAlloc(&data->eraser_data, &state->eraser_state, arena) == nullptr ||
      !CircularBufferInt16Alloc(capacity, RingLayout::kPlain, &state->reference_buffer, arena) ||
      !CircularBufferInt16Alloc(capacity, RingLayout::kPlain, &state->mixed_buffer, arena)) {
    return nullptr;
  }
  // The reset writes through what was just allocated, so it is not run on a trial arena.
  if (!IsTrial(arena)) EchoCancellerStateReset(data, state);
  return state;
}

// This also gives a new state its first values, so a field added to the state needs its starting
// value here too. Clearing the aligner's result along with its state keeps an alignment found in
// earlier audio from being applied to the next.
void EchoCancellerStateReset(const EchoCancellerData* data, EchoCancellerState* state) {
  AlignerStateReset(&data->aligner_data, &state->aligner_state);
  state->aligner_result = {};
  state->aligner_mixed_samples_to_flush = 0;
  EraserStateReset(&data->eraser_data, &state->eraser_state);
  CircularBufferInt16Reset(&state->reference_buffer);
  CircularBufferInt16Reset(&state->mixed_buffer);
  // An alignment of 480 sets 480 mixed samples to skip; a negative one skips none.
  state->mixed_samples_to_skip = std::max(data->precomputed_alignment, 0);
}

}  // namespace dorix
