#include "speech/dorix/echo_canceller/echo_canceller_cost.h"

#include <algorithm>

#include "base/cost_limits.h"
#include "speech/dorix/math/fft.h"
#include "speech/dorix/memory/log.h"

namespace dorix {
namespace {

constexpr int64_t kTransforms = 3;  // Of the reference, of the mixed signal, and back.
constexpr int64_t kOperationsPerFrameSample = 8;  // Windows, copies and the overlap-add.
constexpr int64_t kOperationsPerSmoothedBin = 9;  // The means of three values, of three parts.
constexpr int64_t kOperationsPerLag = 16;         // Two complex products, and their weighting.
constexpr int64_t kOperationsPerFixedLag = 80;    // The same, with the normalisation of each.

int64_t AttemptOperations(const AlignerData& data) {
  return kTransforms * FftOperations(data.max_fft_size);
}

int64_t BinOperations(const EraserData& data) {
  if (data.eraser_type != kEraserTypeLpc) {
    return kOperationsPerSmoothedBin * std::max(data.frequency_smoothing_iterations, 0);
  }
  const int64_t lags =
      int64_t{data.additional_data.subband_eraser_data.cross_correlation_data.max_lag} + 1;
  return lags * (data.eraser_data_type == kEraserDataTypeFixed ? kOperationsPerFixedLag
                                                               : kOperationsPerLag);
}

int64_t FrameOperations(const EraserData& data) {
  const int64_t fft_size = data.fft_data.fft_size;
  return kTransforms * FftOperations(fft_size) + kOperationsPerFrameSample * fft_size +
         RepeatedOperations(data.num_bins, BinOperations(data));
}

}  // namespace

int64_t EchoCancellerOperations(const EchoCancellerData* data, int64_t samples) {
  const int64_t aligning = data->precomputed_alignment < 0
                               ? OperationsOver(samples, data->aligner_data.signal_step_samples,
                                                AttemptOperations(data->aligner_data))
                               : 0;
  return std::max(aligning, OperationsOver(samples, data->eraser_data.sample_step,
                                           FrameOperations(data->eraser_data)));
}

bool EchoCancellerCostIsBearable(const EchoCancellerParams* params, const EchoCancellerData* data,
                                 const MemoryArena* arena) {
  const bool fits_in_memory = FitsOneObject(
      [&](MemoryArena* trial) { return EchoCancellerStateAlloc(data, nullptr, trial); }, *arena);
  const int64_t operations = EchoCancellerOperations(data, params->sample_rate);
  return REQUIRE_TRUE(fits_in_memory) && REQUIRE_INT_LE(operations, kMaxOperationsPerSecond);
}

}  // namespace dorix
