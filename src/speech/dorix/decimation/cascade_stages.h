// The two kinds of stage in the generic cascade. Both run one 7-tap halfband filter: the halving
// stage on every second window, the rational stage on windows one or two samples apart.
//
// A stage that has room for all of its output consumes all of its input.

#pragma once

#include <cstdint>

#include "speech/dorix/decimation/decimator_params.h"
#include "speech/dorix/decimation/sample_stream.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

using StageHistory = SampleHistory<14>;

struct HalvingStageState {
  StageHistory history;
};

Progress HalvingStageProcess(InputSamples input, HalvingStageState* state, OutputSamples output);

// The window moves on by 1 + increment / denominator samples on average.
struct RationalDecimatorData {
  uint32_t denominator;
  uint32_t increment;
};

struct RationalStageState {
  uint32_t accumulator = 0;  // Below the denominator.
  StageHistory history;
};

RationalDecimatorData* RationalDecimatorDataAlloc(const RationalDecimatorParams* params,
                                                  RationalDecimatorData* out, MemoryArena* arena);

Progress RationalStageProcess(InputSamples input, const RationalDecimatorData& data,
                              RationalStageState* state, OutputSamples output);

}  // namespace dorix
