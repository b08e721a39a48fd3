/*
 * Times turning a second of noise into 16 kHz in 100 calls, from each input rate, with one
 * decimator serving every iteration of a row.
 */
#include <benchmark/benchmark.h>

#include "audio_seconds.h"
#include "speech/dorix/decimation/test_decimator.h"

namespace {

template <int kInputRate>
void Decimate(benchmark::State& state) {
  constexpr size_t kCalls = 100;
  // A call's 10 ms come to 160 samples at 16 kHz, which leaves some to spare.
  constexpr size_t kRoom = 256;
  const test::Samples second = test::Noise(kInputRate, 16000);
  test::Decimator decimator(kInputRate, 16000, kInputRate / kCalls + 16);
  int16_t output[kRoom];
  while (state.KeepRunning()) {
    size_t consumed = 0;
    for (size_t call = 1; call <= kCalls; ++call) {
      // Multiplying first keeps the remainders: at 22050 Hz, 220 samples have arrived after one
      // call and 441 after two.
      const dorix::InputSamples arrived{second.data(), kInputRate * call / kCalls};
      consumed += decimator.Turn(arrived.From(consumed), {output, kRoom}).consumed;
      benchmark::DoNotOptimize(output);
    }
  }
  bench::MarkAsOneSecondOfAudio(state);
}
BENCHMARK(Decimate<48000>)->Name("decimate/48000_16000");
BENCHMARK(Decimate<44100>)->Name("decimate/44100_16000");
BENCHMARK(Decimate<32000>)->Name("decimate/32000_16000");
BENCHMARK(Decimate<24000>)->Name("decimate/24000_16000");
BENCHMARK(Decimate<22050>)->Name("decimate/22050_16000");

}  // namespace
