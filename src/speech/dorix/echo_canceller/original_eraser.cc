#include "speech/dorix/echo_canceller/original_eraser.h"

#include <cmath>
#include <utility>

#include "base/arithmetic.h"

namespace dorix {
namespace {

// Beyond its ends a spectrum goes on as its own conjugate mirror image.
enum class Part { kReal, kImaginary };

// Each pass replaces every value by the mean of itself and its two neighbours.
template <typename T>
void Smooth(const EraserData* data, Part part, T** values, T** spare) {
  const int32_t last = data->num_bins - 1;
  const T mirrored = part == Part::kReal ? 2 : 0;
  for (int32_t pass = 0; pass < data->frequency_smoothing_iterations; ++pass) {
    const T* const in = *values;
    T* const out = *spare;
    out[0] = Add(in[0], Multiply(mirrored, in[1])) / 3;
    for (int32_t k = 1; k < last; ++k) out[k] = Add(Add(in[k - 1], in[k]), in[k + 1]) / 3;
    out[last] = Add(in[last], Multiply(mirrored, in[last - 1])) / 3;
    std::swap(*values, *spare);
  }
}

// The echo in one bin, and none where the reference has no power.
Complex<float> Echo(Complex<float> reference, Complex<float> cross, float power) {
  return reference * cross / (power == 0 ? INFINITY : power);
}

Complex<int32_t> Echo(Complex<int32_t> reference, Complex<int32_t> cross, int32_t power) {
  const Complex<int64_t> product = ComplexCast<int64_t>(reference) * ComplexCast<int64_t>(cross);
  return ComplexCast<int32_t>(
      Complex<int64_t>{DivideOrZero(product.real, power), DivideOrZero(product.imag, power)});
}

}  // namespace

template <typename Scalar>
void OriginalEraserProcess(const EraserData* data, OriginalEraserState<Scalar>* state,
                           FrameSpectra<Scalar> spectra) {
  using Value = Wide<Scalar>;
  constexpr bool kFixed = std::is_integral_v<Scalar>;
  // In fixed point, faint bins would round to no power at all.
  constexpr Value kPowerFloor = kFixed ? 1 : 0;
  const Value gain = kFixed ? data->frame_size : 1;
  const int32_t num_bins = data->num_bins;
  Value*& power = state->reference_frame_squared;
  Complex<Value*>& cross = state->reference_times_mixed_frame;

  for (int32_t k = 0; k < num_bins; ++k) {
    const auto reference = ComplexCast<Value>(spectra.reference[k]);
    const auto product = Conjugate(reference) * ComplexCast<Value>(spectra.mixed[k]);
    power[k] = Add(Norm(reference), kPowerFloor);
    cross.real[k] = product.real;
    cross.imag[k] = product.imag;
  }
  Smooth(data, Part::kReal, &power, &state->spare);
  Smooth(data, Part::kReal, &cross.real, &state->spare);
  Smooth(data, Part::kImaginary, &cross.imag, &state->spare);
  for (int32_t k = 0; k < num_bins; ++k) {
    const Complex<Value> echo =
        Echo(ComplexCast<Value>(spectra.reference[k]), {cross.real[k], cross.imag[k]}, power[k]);
    spectra.erased[k] = (ComplexCast<Value>(spectra.mixed[k]) - echo) * gain;
  }
}

template void OriginalEraserProcess(const EraserData*, OriginalEraserState<float>*,
                                    FrameSpectra<float>);
template void OriginalEraserProcess(const EraserData*, OriginalEraserState<int16_t>*,
                                    FrameSpectra<int16_t>);

}  // namespace dorix
