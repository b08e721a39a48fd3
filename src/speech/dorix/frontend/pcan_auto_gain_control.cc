#include "speech/dorix/frontend/pcan_auto_gain_control.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "speech/dorix/math/wide_dynamic_function.h"

namespace dorix {
namespace {

constexpr int kSnrBits = 12;

struct PcanGainCurveParams {
  float strength;
  float offset;
  int32_t input_bits;
  int32_t gain_bits;
};

// The exponent counts modulo 32, also when it is negative; models are trained on that.
float PowerOfTwo(int32_t bits) { return static_cast<float>(WrappingShiftLeft(1U, bits)); }

int32_t PcanGainCurve(uint32_t x, const void* curve_params) {
  const auto* const params = static_cast<const PcanGainCurveParams*>(curve_params);
  const float noise = params->offset + static_cast<float>(x) / PowerOfTwo(params->input_bits);
  const float gain = PowerOfTwo(params->gain_bits) * std::pow(noise, -params->strength);
  return gain > INT16_MAX ? INT16_MAX : SaturateToInt32(gain + 0.5F);
}

uint32_t NormalizeInFloat(const PcanAutoGainControlData& data, const FilterbankData& filterbank,
                          uint32_t noise_estimate, uint32_t signal) {
  constexpr float kRootOfTwo = 1.41421356F;
  const float noise = static_cast<float>(noise_estimate) * data.noise_scale + data.offset;
  const float snr =
      static_cast<float>(WrappingShiftLeft(signal, filterbank.input_correction_bits)) *
      std::pow(noise, -data.strength);
  const auto shrunk = static_cast<float>(std::sqrt(double{snr * snr + 2}) - kRootOfTwo);
  return SaturateTo<uint32_t>(static_cast<float>(filterbank.output_scale) * std::max(shrunk, 0.0F) +
                              0.5F);
}

uint32_t NormalizeByTable(const PcanAutoGainControlData& data, uint32_t noise_estimate,
                          uint32_t signal) {
  const auto gain = static_cast<uint32_t>(WideDynamicFunctionEval(noise_estimate, data.gain_lut));
  const auto snr =
      static_cast<uint32_t>(WrappingShiftRight(uint64_t{signal} * gain, data.snr_shift));
  // From Q12 to Q6: snr^2 / 4 below 2, and snr - 1 from there on.
  return snr < (2 << kSnrBits) ? (snr * snr) >> 20 : (snr >> 6) - 64;
}

}  // namespace

bool PcanAutoGainControlDataAlloc(const PcanAutoGainControlConfig* config, int32_t smoothing_bits,
                                  int32_t input_correction_bits, PcanAutoGainControlData* out,
                                  MemoryArena* arena) {
  out->mode = config->mode;
  if (config->mode == PcanMode::kOff) return true;
  if (config->mode == PcanMode::kFloat) {
    out->strength = config->strength;
    out->offset = config->offset;
    out->noise_scale = PowerOfTwo(input_correction_bits) / PowerOfTwo(smoothing_bits);
    return true;
  }
  const PcanGainCurveParams params{config->strength, config->offset,
                                   smoothing_bits - input_correction_bits, config->gain_bits};
  out->snr_shift = config->gain_bits - kSnrBits - input_correction_bits;
  out->gain_lut =
      WideDynamicFunctionAlloc(PcanGainCurve, &params, nullptr, &out->gain_lut_size, arena);
  return out->gain_lut != nullptr;
}

void PcanAutoGainControlApply(const PcanAutoGainControlData* data, const FilterbankData* filterbank,
                              const SpectralSubtractionState* noise, uint32_t* signal) {
  for (int32_t c = 0; c < noise->num_channels; ++c) {
    if (data->mode == PcanMode::kFloat) {
      signal[c] = NormalizeInFloat(*data, *filterbank, noise->noise_estimate[c], signal[c]);
    } else if (data->mode == PcanMode::kTable) {
      signal[c] = NormalizeByTable(*data, noise->noise_estimate[c], signal[c]);
    }
  }
}

}  // namespace dorix
