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

// The eraser's windows, rings and spectra, of whichever kind has the most.
constexpr int64_t kBytesPerFrameSample = 24;
constexpr int64_t kBytesOfStructures = 8192;

int64_t AttemptOperations(const AlignerData& data) {
  return kTransforms * data.max_fft_size / 2 * (data.max_fft_shift - 1);
}

int64_t FrameOperations(const EraserData& data) {
  const int64_t max_lag = data.additional_data.subband_eraser_data.cross_correlation_data.max_lag;
  const int64_t passes = std::max(data.frequency_smoothing_iterations, 0);
  return data.num_bins * (data.eraser_type == kEraserTypeLpc ? kOperationsPerLag * (max_lag + 1)
                                                             : kOperationsPerSmoothedBin * passes);
}

int64_t AlignerBytes(const AlignerData& data) {
  int64_t bytes = sizeof(int16_t) * (data.max_reference_samples + data.max_mixed_samples) +
                  sizeof(Complex<int32_t>) * data.max_fft_size / 2;
  for (int32_t i = 0; i < data.num_ffts; ++i) {
    bytes += kTransforms * FftStateBytes<int16_t>(data.max_fft_size >> i);
  }
  return bytes;
}

int64_t EraserBytes(const EraserData& data) {
  const int64_t fft_bytes = data.eraser_data_type == kEraserDataTypeFloat
                                ? FftStateBytes<float>(data.fft_data.fft_size)
                                : FftStateBytes<int16_t>(data.fft_data.fft_size);
  return kBytesPerFrameSample * data.frame_size + kTransforms * fft_bytes +
         (data.eraser_type == kEraserTypeLpc ? LPCEraserStateBytes(&data) : 0);
}

// Never less than the Data and its State take together.
int64_t Bytes(const EchoCancellerData& data) {
  const int64_t buffer_bytes = sizeof(int16_t) * (data.sample_buffer_history_samples +
                                                  data.aligner_data.max_reference_samples);
  return AlignerBytes(data.aligner_data) + EraserBytes(data.eraser_data) + 2 * buffer_bytes +
         kBytesOfStructures;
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

bool EchoCancellerCostIsBearable(const EchoCancellerParams* params, const EchoCancellerData* data) {
  const int64_t operations = EchoCancellerOperations(data, params->sample_rate / kFramesPerSecond);
  return REQUIRE_INT_LE(Bytes(*data), kMaxObjectBytes) &&
         REQUIRE_INT_LE(operations, kMaxOperationsPerFrame);
}

}  // namespace dorix
