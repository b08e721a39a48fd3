// The unit of every other figure: one 512-point 16-bit real FFT. Multiples of it carry over from
// one machine to another far better than times do.

#include <benchmark/benchmark.h>
#include <kiss_fftr.h>

#include "support/files.h"

namespace {

void Yardstick(benchmark::State& state) {
  constexpr int kSize = 512;
  const test::Samples input = test::Noise(kSize, 16000);
  kiss_fft_cpx output[kSize / 2 + 1];
  kiss_fftr_cfg config = kiss_fftr_alloc(kSize, 0, nullptr, nullptr);
  while (state.KeepRunning()) {
    kiss_fftr(config, input.data(), output);
    benchmark::DoNotOptimize(output);
  }
  kiss_fftr_free(config);
}
BENCHMARK(Yardstick)->Name("yardstick");

}  // namespace
