#include "speech/dorix/frontend/spectrum.h"

#include <algorithm>

#include "speech/dorix/math/fixed_math.h"

namespace dorix {
namespace {

constexpr int32_t kOneQ12 = 4096;

uint32_t MeanSquareInt16(const int16_t* samples, int32_t count) {
  uint64_t sum = 0;
  for (int32_t i = 0; i < count; ++i) sum += static_cast<uint32_t>(samples[i] * samples[i]);
  return sum / count;
}

void FrontendWindowFrame(const FrontendData* data, const FrontendState* state, int16_t* fft_input) {
  const int16_t* const x = state->framer_cb.Oldest();
  const int16_t* const window = data->window;
  const int32_t size = data->frame_size;
  const int16_t preemp = data->window_preemp;
  if (preemp == 0) {
    for (int32_t i = 0; i < size; ++i) fft_input[i] = (x[i] * window[i]) >> 12;
    return;
  }
  // A frame has no sample before its first. Results keep their low 16 bits.
  fft_input[0] = data->window_one_minus_preemp * x[0] / kOneQ12 * window[0] / kOneQ12;
  for (int32_t i = 1; i < size; ++i) {
    fft_input[i] = (x[i] * kOneQ12 - preemp * x[i - 1]) / kOneQ12 * window[i] / kOneQ12;
  }
}

// The fixed-point FFT divides by its size, so a quiet frame is scaled up first to keep its low
// bits.
int32_t ScaleToFullRange(int16_t* samples, int32_t count) {
  int16_t lowest = 0;
  int16_t highest = 0;
  for (int32_t i = 0; i < count; ++i) {
    lowest = std::min(lowest, samples[i]);
    highest = std::max(highest, samples[i]);
  }
  const int shift = 15 - BitLength(std::max<int32_t>(highest, -lowest));
  if (shift < 1) return 0;
  const auto factor = static_cast<int16_t>(1 << shift);
  for (int32_t i = 0; i < count; ++i) samples[i] *= factor;
  return shift;
}

void PowerSpectrum(const Complex<int16_t>* bins, int32_t first, int32_t last, uint32_t* energy) {
  for (int32_t i = first; i < last; ++i) {
    energy[i] = static_cast<uint32_t>(bins[i].real * bins[i].real) + bins[i].imag * bins[i].imag;
  }
}

}  // namespace

bool FrontendFrameToSpectrum(const FrontendData* data, FrontendState* state, int32_t* input_shift) {
  CircularBufferInt16& framer = state->framer_cb;
  if (framer.Size() < static_cast<size_t>(data->frame_size)) return false;
  state->signal_power_cb.Push(MeanSquareInt16(framer.Oldest(), data->frame_step));

  // The input beyond the frame is never written, and pads it with zeros.
  FftFixedState& fft = state->fft_state;
  FrontendWindowFrame(data, state, fft.input);
  framer.Consume(data->frame_step);
  *input_shift = data->auto_scale_fft_input ? ScaleToFullRange(fft.input, data->frame_size) : 0;
  FftFixedCompute(&fft);
  PowerSpectrum(fft.output, data->filterbank_data.start_index, data->filterbank_data.end_index,
                state->energy_buffer);
  return true;
}

}  // namespace dorix
