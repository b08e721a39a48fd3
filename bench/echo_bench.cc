// The echo canceller in each of its phases and kinds, on a recording in 10 ms calls; and the
// slowest configurations that the limits accept.

#include <benchmark/benchmark.h>

#include "at_limit.h"
#include "audio_seconds.h"
#include "speech/dorix/echo_canceller/echo_canceller_cost.h"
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
  bench::MarkShareOfLimit(state, EchoCancellerOperations(canceller.data(), kRate));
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

// Configurations at the limits, each with one kind of work made as large as they let it be.
template <typename Grow>
void AtLimit(benchmark::State& state, int64_t low, int64_t high, bool latches, Grow grow) {
  Measure(
      state,
      grow(bench::LargestThatLoads(
          low, high, [&](int64_t size) { return test::EchoCanceller(grow(size), kRate).ok(); })),
      latches);
}

// Still windows, an attempt every 10 ms, and no latch.
void AlignAtLimit(benchmark::State& state) {
  AtLimit(state, 100, 100000, false, [](int64_t ms) {
    dorix::EchoCancellerConfig config;
    dorix::AlignerConfig& aligner = config.aligner_config;
    aligner.latch_threshold = 2;
    aligner.signal_step_ms = 10;
    aligner.min_reference_signal_ms = aligner.max_reference_signal_ms = static_cast<int32_t>(ms);
    aligner.min_mixed_signal_ms = aligner.max_mixed_signal_ms = static_cast<int32_t>(ms * 3 / 4);
    return config;
  });
}
BENCHMARK(AlignAtLimit)->Name("limit/echo_aligning")->Iterations(3);

template <dorix::EraserDataType kDataType>
void SmoothAtLimit(benchmark::State& state) {
  AtLimit(state, 3, 1 << 20, true, [](int64_t passes) {
    dorix::EchoCancellerConfig config =
        test::ExampleEchoConfig(dorix::kEraserTypeOriginal, kDataType);
    config.eraser_config.frequency_smoothing_iterations = static_cast<int32_t>(passes);
    return config;
  });
}
BENCHMARK(SmoothAtLimit<dorix::kEraserDataTypeFloat>)
    ->Name("limit/echo_original_float")
    ->Iterations(3);
BENCHMARK(SmoothAtLimit<dorix::kEraserDataTypeFixed>)
    ->Name("limit/echo_original_fixed")
    ->Iterations(3);

template <dorix::EraserDataType kDataType>
void LagsAtLimit(benchmark::State& state) {
  AtLimit(state, 2, 1 << 20, true, [](int64_t max_lag) {
    dorix::EchoCancellerConfig config = test::ExampleEchoConfig(dorix::kEraserTypeLpc, kDataType);
    auto& lpc = std::get<dorix::LPCEraserConfig>(config.eraser_config.additional_config);
    lpc.subband_eraser_config.cross_correlation_config.max_lag = static_cast<int32_t>(max_lag);
    return config;
  });
}
BENCHMARK(LagsAtLimit<dorix::kEraserDataTypeFloat>)->Name("limit/echo_lpc_float")->Iterations(3);
BENCHMARK(LagsAtLimit<dorix::kEraserDataTypeFixed>)->Name("limit/echo_lpc_fixed")->Iterations(3);

}  // namespace
