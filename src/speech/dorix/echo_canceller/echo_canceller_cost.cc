#include "speech/dorix/echo_canceller/echo_canceller_cost.h"

#include <algorithm>

#include "base/cost_limits.h"
#include "speech/dorix/memory/log.h"

namespace dorix {
namespace {

// A step may be as short as one sample, so all those within 10 ms count as one frame.
constexpr int32_t kFramesPerSecond = 100;

constexpr int64_t kTransforms = 3;  // Of the reference, of the mixed signal, and back.
constexpr int64_t kOperationsPerSmoothedBin = 9;  // The means of three values, of three parts.
constexpr int64_t kOperationsPerLag = 16;         // Two complex products, and their weighting.

int64_t AttemptOperations(const AlignerData& data) {
  return kTransforms * data.max_fft_size / 2 * (data.max_fft_shift - 1);
}

int64_t FrameOperations(const EraserData& data) {
  const int64_t max_lag = data.additional_data.subband_eraser_data.cross_correlation_data.max_lag;
  const int64_t passes = std::max(data.frequency_smoothing_iterations, 0);
  return data.num_bins * (data.eraser_type == kEraserTypeLpc ? kOperationsPerLag * (max_lag + 1)
                                                             : kOperationsPerSmoothedBin * passes);
}

}  // namespace

int64_t EchoCancellerOperations(const EchoCancellerData* data, int64_t samples) {
  const auto steps = [&](int64_t step_samples) {
    return std::max<int64_t>(samples / step_samples, 1);
  };
  const int64_t attempts =
      data->precomputed_alignment < 0 ? steps(data->aligner_data.signal_step_samples) : 0;
  return std::max(attempts * AttemptOperations(data->aligner_data),
                  steps(data->eraser_data.sample_step) * FrameOperations(data->eraser_data));
}

bool EchoCancellerCostIsBearable(const EchoCancellerParams* params, const EchoCancellerData* data,
                                 const MemoryArena* arena) {
  const bool fits_in_memory = FitsOneObject(
      [&](MemoryArena* trial) { return EchoCancellerStateAlloc(data, nullptr, trial); }, *arena);
  const int64_t operations = EchoCancellerOperations(data, params->sample_rate / kFramesPerSecond);
  return REQUIRE_TRUE(fits_in_memory) && REQUIRE_INT_LE(operations, kMaxOperationsPerFrame);
}

}  // namespace dorix
