/*
 * Turns the aligner's configuration from milliseconds into sample counts, and from these derives
 * the transform sizes that its windows can call for. The lengths are checked first, because the
 * sizes and the divisions in the aligner depend on them.
 */
#include "speech/dorix/echo_canceller/aligner_data.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "speech/dorix/math/fft.h"
#include "speech/dorix/math/fixed_math.h"
#include "speech/dorix/memory/log.h"

namespace dorix {
namespace {

bool DeriveLengths(const EchoCancellerParams* params, const AlignerConfig* config,
                   AlignerData* data) {
  // Ordered limits keep the smallest transform from exceeding the largest. The tests against zero
  // come after the conversion because the aligner divides by the mixed length, and a step of no
  // samples would repeat an attempt without new signal.
  return REQUIRE_INT_LE(config->min_reference_signal_ms, config->max_reference_signal_ms) &&
         REQUIRE_INT_LE(config->min_mixed_signal_ms, config->max_mixed_signal_ms) &&
         MsToSamples(params, config->min_reference_signal_ms, &data->min_reference_samples) &&
         MsToSamples(params, config->max_reference_signal_ms, &data->max_reference_samples) &&
         MsToSamples(params, config->min_mixed_signal_ms, &data->min_mixed_samples) &&
         MsToSamples(params, config->max_mixed_signal_ms, &data->max_mixed_samples) &&
         MsToSamples(params, config->signal_step_ms, &data->signal_step_samples) &&
         REQUIRE_INT_GT(data->min_reference_samples, 0) &&
         REQUIRE_INT_GT(data->min_mixed_samples, 0) && REQUIRE_INT_GT(data->signal_step_samples, 0);
}

void DeriveTransforms(AlignerData* data) {
  // If the shortest windows take a size of 2048 and the longest 8192, the bit lengths are 12 and
  // 14, which makes three sizes: 8192, 4096 and 2048.
  const int32_t min_fft_size = AlignerFftSize(data->min_reference_samples, data->min_mixed_samples);
  data->max_fft_size = AlignerFftSize(data->max_reference_samples, data->max_mixed_samples);
  data->max_fft_shift = BitLength(data->max_fft_size);
  data->num_ffts = data->max_fft_shift - BitLength(min_fft_size) + 1;
}

}  // namespace

int32_t AlignerFftSize(int64_t reference_samples, int64_t mixed_samples) {
  // Windows of 1000 and 400 samples overlap in 1399 positions. The 64-bit sum cannot wrap for
  // 32-bit lengths, and the floor of 2 covers two windows of one sample.
  return FftSizeFor(std::max<int64_t>(reference_samples + mixed_samples - 1, 2));
}

AlignerData* AlignerDataAlloc(const EchoCancellerParams* params, const AlignerConfig* config,
                              AlignerData* out, MemoryArena* arena) {
  if (!REQUIRE_TRUE(params->sample_rate > 0) || !REQUIRE_TRUE(config->signal_step_ms > 0)) {
    return nullptr;
  }
  AlignerData* const data = MemoryArenaNew(out, arena);
  if (data == nullptr || !DeriveLengths(params, config, data)) return nullptr;
  DeriveTransforms(data);
  // A threshold of 1.0 becomes 32768, the confidence of full agreement, which would not fit in 16
  // bits.
  data->latch_threshold = SaturateToInt32(config->latch_threshold * 32768.0f);
  data->slide_reference_signal = config->slide_reference_signal != 0;
  return data;
}

}  // namespace dorix
