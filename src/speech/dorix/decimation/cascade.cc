#include "speech/dorix/decimation/cascade.h"

#include <algorithm>

namespace dorix {
namespace {

// Each stage writes this far before the place where it reads, which is more than its history can
// put it ahead; so it never overwrites a sample that it still needs.
constexpr size_t kStageGap = 8;

int NumStages(const CascadeData& data) {
  return (data.rational != nullptr ? 1 : 0) + data.num_halving_stages;
}

Progress RunStage(int stage, InputSamples input, const CascadeData& data, CascadeState* state,
                  OutputSamples output) {
  if (data.rational == nullptr) {
    return HalvingStageProcess(input, &state->halving_states[stage], output);
  }
  return stage == 0 ? RationalStageProcess(input, *data.rational, &state->rational_state, output)
                    : HalvingStageProcess(input, &state->halving_states[stage - 1], output);
}

size_t HandOutPending(CascadeState* state, OutputSamples output) {
  const size_t count = std::min(state->pending.size, output.size);
  std::copy_n(state->pending.Take(count), count, output.data);
  return count;
}

struct Pass {
  Progress progress;
  bool first_stage_wrote = false;
};

Pass RunStages(InputSamples input, const CascadeData& data, CascadeState* state,
               OutputSamples output) {
  Pass pass;
  const int last = NumStages(data) - 1;
  for (int stage = 0; stage <= last; ++stage) {
    const bool writes_to_caller = stage == last && input.size <= output.size;
    const OutputSamples target =
        writes_to_caller ? output : state->staging.From(kStageGap * (last - stage));
    const Progress progress = RunStage(stage, input, data, state, target);
    if (stage == 0) pass = {{progress.consumed, 0}, progress.produced > 0};
    input = {target.data, progress.produced};

    if (writes_to_caller) {
      pass.progress.produced = progress.produced;
    } else if (stage == last) {
      state->pending = input;
      pass.progress.produced = HandOutPending(state, output);
    }
  }
  return pass;
}

}  // namespace

bool DecimatorStateAllocArrays(const CascadeData& data, uint32_t ideal_buffer_size,
                               CascadeState* state, MemoryArena* arena) {
  state->staging.size = ideal_buffer_size + kStageGap * std::max(NumStages(data) - 1, 0);
  return MemoryArenaAllocArray(state->staging.size, &state->staging.data, arena) &&
         MemoryArenaAllocArray(data.num_halving_stages, &state->halving_states, arena);
}

Progress CascadeProcess(InputSamples input, const CascadeData& data, CascadeState* state,
                        OutputSamples output) {
  while (state->pending.size == 0) {
    const auto [progress, first_stage_wrote] = RunStages(input, data, state, output);
    // The first stage may have worked from its history alone, and the later ones kept it all. To
    // report no progress then would tell the caller that nothing more can come.
    if (progress.consumed > 0 || progress.produced > 0 || !first_stage_wrote) return progress;
  }
  return {0, HandOutPending(state, output)};
}

}  // namespace dorix
