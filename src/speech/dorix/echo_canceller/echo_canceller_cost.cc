#include "speech/dorix/echo_canceller/echo_canceller_cost.h"

#include <algorithm>

#include "base/cost_limits.h"
#include "speech/dorix/math/fft.h"
#include "speech/dorix/memory/log.h"

namespace dorix {
namespace {

int64_t AttemptOperations(const AlignerData& data) {
  return kEchoTransforms * FftOperations(data.max_fft_size) +
         kOperationsPerAttemptPoint * data.max_fft_size;
}

int64_t AligningOperations(const AlignerData& data, int64_t samples) {
  return OperationsOver(samples, data.signal_step_samples, AttemptOperations(data)) +
         RepeatedOperations(samples, kOperationsPerAlignedSample);
}

// A bin solves once in `update_rate` updates, or at every frame with 1. The counter of one with 0
// only comes round after 2^32 updates.
int64_t SolutionOperations(const SubbandEraserData& data, int64_t lags, bool fixed) {
  if (!data.is_solvable) return 0;
  const int64_t solution = fixed ? kOperationsPerFixedSolution + kOperationsPerFixedSolvedLag * lags
                                 : kOperationsPerSolution;
  const int64_t updates = data.update_rate == 0 ? int64_t{1} << 32 : data.update_rate;
  return (solution + updates - 1) / updates;
}

int64_t LpcBinOperations(const EraserData& data) {
  const SubbandEraserData& subband = data.additional_data.subband_eraser_data;
  const bool fixed = data.eraser_data_type == kEraserDataTypeFixed;
  const int64_t lags = int64_t{subband.cross_correlation_data.max_lag} + 1;
  return (fixed ? kOperationsPerFixedLpcBin : kOperationsPerLpcBin) +
         lags * (fixed ? kOperationsPerFixedLag : kOperationsPerLag) +
         SolutionOperations(subband, lags, fixed);
}

int64_t ErasingOperations(const EraserData& data) {
  if (data.eraser_type == kEraserTypeLpc) {
    return RepeatedOperations(data.num_bins, LpcBinOperations(data));
  }
  const int64_t pass =
      (data.eraser_data_type == kEraserDataTypeFloat ? kOperationsPerFloatSmoothingPass
                                                     : kOperationsPerSmoothingPass) +
      kOperationsPerSmoothedBin * data.num_bins;
  return RepeatedOperations(std::max(data.frequency_smoothing_iterations, 0), pass);
}

int64_t FrameOperations(const EraserData& data) {
  const int64_t fft_size = data.fft_data.fft_size;
  return kOperationsPerEraserFrame + kEchoTransforms * FftOperations(fft_size) +
         kOperationsPerEraserFrameSample * fft_size + ErasingOperations(data);
}

int64_t ErasingOperationsOver(const EraserData& data, int64_t samples) {
  return OperationsOver(samples, data.sample_step, FrameOperations(data));
}

}  // namespace

int64_t EchoCancellerOperations(const EchoCancellerData* data, int64_t samples) {
  const int64_t erasing = ErasingOperationsOver(data->eraser_data, samples);
  if (data->precomputed_alignment >= 0) return erasing;
  // What the aligner takes waits in the canceller's buffers until it latches, and is erased then,
  // so the same samples pass through both phases.
  return AligningOperations(data->aligner_data, samples) + erasing;
}

int64_t EchoCancellerLatchOperations(const EchoCancellerData* data) {
  if (data->precomputed_alignment >= 0) return 0;
  const AlignerData& aligner = data->aligner_data;
  const int64_t history = data->sample_buffer_history_samples;
  const int64_t held = history + aligner.max_reference_samples;
  // Nothing comes out while the aligner holds what it takes, so from a source faster than real time
  // one read takes it all: the attempts of a step each over the history, after the windows fill,
  // every sample held, and the erasing of them all once it latches. Those of the windows as they
  // fill are the second's work of any stream that begins.
  return OperationsOver(history, aligner.signal_step_samples, AttemptOperations(aligner)) +
         AttemptOperations(aligner) + RepeatedOperations(held, kOperationsPerAlignedSample) +
         ErasingOperationsOver(data->eraser_data, held);
}

bool EchoCancellerCostIsBearable(const EchoCancellerParams* params, const EchoCancellerData* data,
                                 const MemoryArena* arena) {
  const bool fits_in_memory = FitsOneObject(
      [&](MemoryArena* trial) { return EchoCancellerStateAlloc(data, nullptr, trial); }, *arena);
  const int64_t operations = EchoCancellerOperations(data, params->sample_rate);
  const int64_t latch_operations = EchoCancellerLatchOperations(data);
  return REQUIRE_TRUE(fits_in_memory) && REQUIRE_INT_LE(operations, kMaxOperationsPerSecond) &&
         REQUIRE_INT_LE(latch_operations, kMaxOperationsPerSecond);
}

}  // namespace dorix
