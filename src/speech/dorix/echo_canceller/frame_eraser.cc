/*
 * Windows and transforms both frames, hands the spectra to the eraser kind in use, and adds the
 * inverse transform onto what earlier frames left in the output. Overloads on the transform state
 * pick the float or the fixed-point version of both ends. In fixed point, shifts travel with the
 * data: those of the forward transforms go to the eraser in the spectra, and that of the inverse
 * is undone during the overlap-add.
 */
#include "speech/dorix/echo_canceller/frame_eraser.h"

#include <algorithm>
#include <type_traits>

#include "base/arithmetic.h"
#include "speech/dorix/echo_canceller/spectrum_scaling.h"

namespace dorix {
namespace {

constexpr float kFullScale = 32767;

float Int16ToFloat(int16_t sample) { return static_cast<float>(sample) / kFullScale; }

// Each of the two leaves the spectrum of a windowed frame in `fft`, whose input beyond the frame
// stays 0, and returns the left shift that the frame was given.
int EraserAnalyzeFrame(const int16_t* frame, const EraserData* data, FftFloatState* fft) {
  for (int32_t i = 0; i < data->frame_size; ++i) {
    fft->input[i] = Int16ToFloat(ApplyWindow(data->window[i], frame[i]));
  }
  FftCompute(fft);
  return 0;
}

int EraserAnalyzeFrame(const int16_t* frame, const EraserData* data, FftFixedState* fft) {
  std::transform(data->window, data->window + data->frame_size, frame, fft->input, ApplyWindow);
  // OriginalEraserProcess does not look at the shifts, so a frame scaled up for it would come out
  // too loud.
  const int scale_bits =
      data->eraser_type == kEraserTypeLpc ? ScaleFrameUp(fft->input, data->frame_size) : 0;
  FftCompute(fft);
  return scale_bits;
}

// `sample` gives the new frame at an index, in any 32-bit range.
template <typename Sample>
void OverlapAdd(int32_t frame_size, int16_t* clean, Sample sample) {
  // Even from -32768, adding 65536 passes 32767, and the same holds the other way. Clamping to
  // this thus changes no result, and it keeps the sum within 32 bits.
  constexpr int32_t kAlwaysSaturates = 1 << 16;
  for (int32_t i = 0; i < frame_size; ++i) {
    clean[i] =
        SaturateToInt16(clean[i] + std::clamp(sample(i), -kAlwaysSaturates, kAlwaysSaturates));
  }
}

// An unstable predictor can give anything, so NaN counts as 0.
float ToSampleScale(float value) {
  // NaN becomes -1 here and is replaced by 0 at the end, as it alone differs from itself.
  // Infinities end at 1 or -1. Casting NaN or a huge float to an integer later would be undefined.
  const float floored = value > -1 ? value : -1;
  const float clamped = floored < 1 ? floored : 1;
  return (value == value ? clamped : 0) * kFullScale;
}

void Synthesize(const Complex<float>* erased, const EraserData* data, InverseFftFloatState* ifft,
                int16_t* clean) {
  const auto frame_size = static_cast<float>(data->frame_size);
  for (int32_t k = 0; k < data->num_bins; ++k) ifft->input[k] = erased[k] / frame_size;
  FftCompute(ifft);

  const float* const frame = ifft->output;
  const float* const window = data->additional_data.window_float;
  // The LPC eraser put on only the square root of the window before the transform, so the other
  // half of the work is left to do here. The original eraser's frame has had its full window.
  if (data->eraser_type == kEraserTypeLpc) {
    OverlapAdd(data->frame_size, clean, [=](int32_t i) {
      return static_cast<int32_t>(ToSampleScale(frame[i]) * window[i]);
    });
  } else {
    OverlapAdd(data->frame_size, clean,
               [=](int32_t i) { return static_cast<int32_t>(ToSampleScale(frame[i])); });
  }
}

void Synthesize(const Complex<int32_t>* erased, const EraserData* data, InverseFftFixedState* ifft,
                int16_t* clean) {
  int scale_bits = std::max(ShiftToFit16Bits(erased, data->num_bins), 0);
  ShiftSpectrum(erased, data->num_bins, scale_bits, ifft->input);
  // The shift starts again from `erased`, so no value is shifted twice. The count grows along with
  // it, because the output is shifted back by the same number.
  if (InverseFftMayOverflow(*ifft)) {
    ShiftSpectrum(erased, data->num_bins, ++scale_bits, ifft->input);
  }
  FftCompute(ifft);

  const int16_t* const frame = ifft->output;
  const int16_t* const window = data->window;
  if (data->eraser_type == kEraserTypeLpc) {
    // The 12 fraction bits of the window and the shift of the spectrum are undone together, so one
    // of these is 0: with scale_bits 3 the product goes right by 9, with 14 it goes left by 2.
    const int left = std::max(scale_bits - kWindowBits, 0);
    const int right = std::max(kWindowBits - scale_bits, 0);
    OverlapAdd(data->frame_size, clean,
               [=](int32_t i) { return WrappingShiftLeft(window[i] * frame[i], left) >> right; });
  } else {
    OverlapAdd(data->frame_size, clean,
               [=](int32_t i) { return WrappingShiftLeft(int32_t{frame[i]}, scale_bits); });
  }
}

}  // namespace

template <typename Scalar>
void FrameEraserProcess(const int16_t* reference, const int16_t* mixed, const EraserData* data,
                        FrameEraserState<Scalar>* state, int16_t* clean) {
  // These pointers are taken before the transforms have run. Both analyses must fill what they
  // point to before an eraser reads it.
  FrameSpectra<Scalar> spectra{state->reference_fft_state.output, state->mixed_fft_state.output,
                               state->raw_erased_coefficients};
  spectra.reference_fft_input_scale_bits =
      EraserAnalyzeFrame(reference, data, &state->reference_fft_state);
  spectra.mixed_fft_input_scale_bits = EraserAnalyzeFrame(mixed, data, &state->mixed_fft_state);
  if (data->eraser_type == kEraserTypeLpc) {
    LPCEraserProcess(data, &state->lpc, spectra);
  } else {
    OriginalEraserProcess(data, &state->original, spectra);
  }
  Synthesize(spectra.erased, data, &state->clean_ifft_state, clean);
}

template void FrameEraserProcess(const int16_t*, const int16_t*, const EraserData*,
                                 FrameEraserState<float>*, int16_t*);
template void FrameEraserProcess(const int16_t*, const int16_t*, const EraserData*,
                                 FrameEraserState<int16_t>*, int16_t*);

}  // namespace dorix
