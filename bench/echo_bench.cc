#include <benchmark/benchmark.h>

#include "audio_seconds.h"
#include "speech/dorix/echo_canceller/test_canceller.h"

namespace {

constexpr size_t kRate = 16000;
constexpr size_t kDelay = 200;
constexpr size_t kCallSamples = kRate / 100;

// Plays the streams in a loop, in calls of 10 ms.
void ProcessOneSecond(test::EchoCanceller* canceller, test::EchoStreams* streams) {
  streams->output.clear();
  for (size_t done = 0; done < kRate;) {
    if (streams->reference_consumed == streams->reference.size()) streams->reference_consumed = 0;
    if (streams->mixed_consumed == streams->mixed.size()) streams->mixed_consumed = 0;
    const size_t before = streams->mixed_consumed;
    const size_t count = std::min(kCallSamples, kRate - done);
    canceller->Process({count, count, kCallSamples}, streams);
    done += streams->mixed_consumed - before;
  }
}

void Measure(benchmark::State& state, const dorix::EchoCancellerConfig& config, bool latches) {
  const test::Samples played = test::ExampleRecording("conversation.wav");
  test::EchoStreams streams{played, test::EchoOf(played, kDelay)};
  test::EchoCanceller canceller(config, kRate);
  for (int second = 0; second < 3; ++second) ProcessOneSecond(&canceller, &streams);
  if (canceller.latched() != latches) state.SkipWithError("The canceller is in the wrong phase.");
  while (state.KeepRunning()) ProcessOneSecond(&canceller, &streams);
  bench::MarkAsOneSecondOfAudio(state);
}

template <dorix::EraserType kType, dorix::EraserDataType kDataType>
void Erase(benchmark::State& state) {
  Measure(state, test::ExampleEchoConfig(kType, kDataType), true);
}
BENCHMARK(Erase<dorix::kEraserTypeOriginal, dorix::kEraserDataTypeFloat>)
    ->Name("echo/original_float");
BENCHMARK(Erase<dorix::kEraserTypeOriginal, dorix::kEraserDataTypeFixed>)
    ->Name("echo/original_fixed");
BENCHMARK(Erase<dorix::kEraserTypeLpc, dorix::kEraserDataTypeFloat>)->Name("echo/lpc_float");
BENCHMARK(Erase<dorix::kEraserTypeLpc, dorix::kEraserDataTypeFixed>)->Name("echo/lpc_fixed");

void Align(benchmark::State& state) {
  dorix::EchoCancellerConfig config;
  config.aligner_config.latch_threshold = 2;
  Measure(state, config, false);
}
BENCHMARK(Align)->Name("echo/aligning");

}  // namespace
