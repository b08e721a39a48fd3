// Decimates by any ratio: at most one rational stage, then any number of 2:1 stages.

#pragma once

#include <cstdint>

#include "speech/dorix/decimation/cascade_stages.h"
#include "speech/dorix/decimation/sample_stream.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

struct CascadeData {
  const RationalDecimatorData* rational = nullptr;  // Null for a power of two.
  int32_t num_halving_stages = 0;
};

struct CascadeState {
  OutputSamples staging{};  // One buffer, in which all stages work in place.
  InputSamples pending{};   // Finished output in `staging` that the caller had no room for.
  RationalStageState rational_state;
  HalvingStageState* halving_states = nullptr;
};

bool DecimatorStateAllocArrays(const CascadeData& data, uint32_t ideal_buffer_size,
                               CascadeState* state, MemoryArena* arena);

// While output is pending, a call hands out only that. Without any stage nothing ever moves.
Progress CascadeProcess(InputSamples input, const CascadeData& data, CascadeState* state,
                        OutputSamples output);

}  // namespace dorix
