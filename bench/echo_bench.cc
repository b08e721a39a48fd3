// The echo canceller in each of its phases and kinds, on a recording in 10 ms calls; and the
// slowest configurations that the limits accept.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "at_limit.h"
#include "audio_seconds.h"
#include "speech/dorix/echo_canceller/echo_canceller_cost.h"
#include "speech/dorix/echo_canceller/test_canceller.h"

namespace {

constexpr int32_t kRate = 16000;
constexpr size_t kDelay = 200;
// Frames of 1 ms hold 4 bins at this rate: few enough that each pass or bin costs most for the work
// that it counts, and as slow as any other rate for the lags.
constexpr int32_t kSmallFrameRate = 8000;
// The highest of the usual rates, whose long frames hold the most bins.
constexpr int32_t kHighRate = 48000;

// A configuration, and the rate of the streams that it cancels.
struct Setting {
  dorix::EchoCancellerConfig config;
  int32_t rate = kRate;
};

// Plays the streams in a loop, in calls of 10 ms.
void ProcessOneSecond(size_t rate, test::EchoCanceller* canceller, test::EchoStreams* streams) {
  const size_t call = std::max<size_t>(rate / 100, 1);
  streams->output.clear();
  for (size_t done = 0; done < rate;) {
    if (streams->reference_consumed == streams->reference.size()) streams->reference_consumed = 0;
    if (streams->mixed_consumed == streams->mixed.size()) streams->mixed_consumed = 0;
    const size_t before = streams->mixed_consumed;
    const size_t count = std::min(call, rate - done);
    canceller->Process({count, count, call}, streams);
    done += streams->mixed_consumed - before;
  }
}

// The recording's samples stand for a second of audio at any rate.
void Measure(benchmark::State& state, const Setting& setting, bool latches) {
  const test::Samples played = test::ExampleRecording("conversation.wav");
  test::EchoStreams streams{played, test::EchoOf(played, kDelay)};
  test::EchoCanceller canceller(setting.config, setting.rate);
  if (!canceller.ok()) return state.SkipWithError("The configuration was refused.");
  const auto rate = static_cast<size_t>(setting.rate);
  for (int second = 0; second < 3; ++second) ProcessOneSecond(rate, &canceller, &streams);
  if (canceller.latched() != latches) state.SkipWithError("The canceller is in the wrong phase.");
  while (state.KeepRunning()) ProcessOneSecond(rate, &canceller, &streams);
  bench::MarkAsOneSecondOfAudio(state);
  bench::MarkShareOfLimit(state, EchoCancellerOperations(canceller.data(), setting.rate));
}

template <dorix::EraserType kType, dorix::EraserDataType kDataType>
void Erase(benchmark::State& state) {
  Measure(state, {test::ExampleEchoConfig(kType, kDataType)}, true);
}
BENCHMARK(Erase<dorix::kEraserTypeOriginal, dorix::kEraserDataTypeFloat>)
    ->Name("echo/original_float");
BENCHMARK(Erase<dorix::kEraserTypeOriginal, dorix::kEraserDataTypeFixed>)
    ->Name("echo/original_fixed");
BENCHMARK(Erase<dorix::kEraserTypeLpc, dorix::kEraserDataTypeFloat>)->Name("echo/lpc_float");
BENCHMARK(Erase<dorix::kEraserTypeLpc, dorix::kEraserDataTypeFixed>)->Name("echo/lpc_fixed");

void Align(benchmark::State& state) {
  Setting setting;
  setting.config.aligner_config.latch_threshold = 2;
  Measure(state, setting, false);
}
BENCHMARK(Align)->Name("echo/aligning");

// The setting that `grow` makes of the largest size in [low, high) that loads.
template <typename Grow>
Setting Largest(int64_t low, int64_t high, Grow grow) {
  return grow(bench::LargestThatLoads(low, high, [&](int64_t size) {
    const Setting setting = grow(size);
    return test::EchoCanceller(setting.config, setting.rate).ok();
  }));
}

// Settings at the limits, each with one kind of work made as large as they let it be.
template <typename Grow>
void AtLimit(benchmark::State& state, int64_t low, int64_t high, bool latches, Grow grow) {
  Measure(state, Largest(low, high, grow), latches);
}

// An eraser of the example's kind and frames, erasing from the start.
Setting ExampleFrames(dorix::EraserType type, dorix::EraserDataType data_type, int32_t rate) {
  Setting setting{test::ExampleEchoConfig(type, data_type), rate};
  setting.config.precomputed_alignment = kDelay;
  return setting;
}

// The same with frames of 1 ms, the smallest that a whole millisecond gives.
Setting SmallFrames(dorix::EraserType type, dorix::EraserDataType data_type, int32_t rate) {
  Setting setting = ExampleFrames(type, data_type, rate);
  setting.config.eraser_config.support_ms = 1;
  return setting;
}

// Small frames cost most for each pass or lag, and long ones for each bin, whose state leaves the
// caches.
Setting Frames(bool long_frames, dorix::EraserType type, dorix::EraserDataType data_type,
               int32_t long_frame_rate) {
  return long_frames ? ExampleFrames(type, data_type, long_frame_rate)
                     : SmallFrames(type, data_type, kSmallFrameRate);
}

dorix::SubbandEraserConfig& Subband(Setting* setting) {
  return std::get<dorix::LPCEraserConfig>(setting->config.eraser_config.additional_config)
      .subband_eraser_config;
}

// Sliding windows, an attempt every millisecond, and no latch.
void AlignAtLimit(benchmark::State& state) {
  AtLimit(state, 2, 100000, false, [](int64_t ms) {
    Setting setting;
    dorix::AlignerConfig& aligner = setting.config.aligner_config;
    aligner.latch_threshold = 2;
    aligner.signal_step_ms = 1;
    aligner.slide_reference_signal = 1;
    aligner.min_reference_signal_ms = aligner.max_reference_signal_ms = static_cast<int32_t>(ms);
    aligner.min_mixed_signal_ms = aligner.max_mixed_signal_ms = static_cast<int32_t>(ms * 3 / 4);
    return setting;
  });
}
BENCHMARK(AlignAtLimit)->Name("limit/echo_aligning")->Iterations(3);

// The example's windows, sliding, with as many attempts a second as they let it make: the
// transforms are larger than those of the steps of a millisecond.
void AttemptsAtLimit(benchmark::State& state) {
  AtLimit(state, 1, 1001, false, [](int64_t attempts) {
    Setting setting;
    dorix::AlignerConfig& aligner = setting.config.aligner_config;
    aligner.latch_threshold = 2;
    aligner.signal_step_ms = static_cast<int32_t>(1000 / attempts);
    aligner.slide_reference_signal = 1;
    return setting;
  });
}
BENCHMARK(AttemptsAtLimit)->Name("limit/echo_aligning_attempts")->Iterations(3);

// The highest rate, for windows of a few milliseconds that slide every second: the samples cost
// more than the attempts. The erasing that would follow counts with them, and more for each sample,
// so it is what bounds the rate.
void AlignSamplesAtLimit(benchmark::State& state) {
  AtLimit(state, 1, 1 << 20, false, [](int64_t thousands) {
    Setting setting = SmallFrames(dorix::kEraserTypeOriginal, dorix::kEraserDataTypeFixed,
                                  static_cast<int32_t>(thousands * 1000));
    setting.config.precomputed_alignment = -1;
    dorix::AlignerConfig& aligner = setting.config.aligner_config;
    aligner.latch_threshold = 2;
    aligner.signal_step_ms = 1000;
    aligner.slide_reference_signal = 1;
    aligner.min_reference_signal_ms = aligner.max_reference_signal_ms = 2;
    aligner.min_mixed_signal_ms = aligner.max_mixed_signal_ms = 1;
    return setting;
  });
}
BENCHMARK(AlignSamplesAtLimit)->Name("limit/echo_aligning_samples")->Iterations(3);

// The most that a canceller holds when it latches.
size_t Held(const test::EchoCanceller& canceller) {
  const dorix::EchoCancellerData& data = *canceller.data();
  return data.sample_buffer_history_samples + data.aligner_data.max_reference_samples;
}

// Room for all that, so that the call after the latch erases it.
size_t HeldRoom(const test::EchoCanceller& canceller) {
  return Held(canceller) + 2 * canceller.ideal_output_size();
}

// Whether a call erased what was held. The eraser keeps back the last frame, and the part of a
// step that it has not yet been given.
bool ErasedAll(const test::EchoCanceller& canceller, size_t erased, size_t held) {
  return canceller.latched() && erased + 3 * canceller.ideal_output_size() >= held;
}

// Offers 10 ms calls, with room for all that is held, until the canceller latches, and then makes
// the call that erases all that it held.
void AlignAndEraseWhatWasHeld(test::EchoCanceller* canceller, test::EchoStreams* streams,
                              size_t rate) {
  const size_t call = std::max<size_t>(rate / 100, 1);
  const test::EchoCall calls{call, call, HeldRoom(*canceller)};
  while (!canceller->latched() && canceller->Process(calls, streams)) continue;
  canceller->Process(calls, streams);
}

// Noise and its echo, which the microphone hears only from `unheard` on; other noise before that.
test::EchoStreams LateEcho(size_t unheard, size_t count) {
  const test::Samples reference = test::Noise(count, 8000, 1);
  test::Samples mixed = test::Noise(count, 8000, 2);
  const test::Samples echo = test::EchoOf(reference, kDelay);
  std::copy(echo.begin() + static_cast<ptrdiff_t>(unheard), echo.end(),
            mixed.begin() + static_cast<ptrdiff_t>(unheard));
  return {reference, mixed};
}

// Both phases on the same samples: a sliding aligner that tries at every step, and holds all that
// it takes until it latches as its buffers fill, and an eraser that then erases it all. The history
// is as long as the read that latches lets the aligner try over it, and erasing takes what that
// read leaves of the limit.
void AlignThenEraseAtLimit(benchmark::State& state) {
  constexpr int32_t kWindowsMs[] = {2400, 1800};
  constexpr int32_t kStepMs = 20;  // Aligning takes some 0.8 of the limit.
  constexpr int32_t kHistoryMs = 200;
  const auto grow = [&](int64_t passes) {
    Setting setting =
        SmallFrames(dorix::kEraserTypeOriginal, dorix::kEraserDataTypeFloat, kSmallFrameRate);
    setting.config.precomputed_alignment = -1;
    setting.config.sample_buffer_history_ms = kHistoryMs;
    setting.config.eraser_config.frequency_smoothing_iterations = static_cast<int32_t>(passes);
    dorix::AlignerConfig& aligner = setting.config.aligner_config;
    aligner.min_reference_signal_ms = aligner.max_reference_signal_ms = kWindowsMs[0];
    aligner.min_mixed_signal_ms = aligner.max_mixed_signal_ms = kWindowsMs[1];
    aligner.signal_step_ms = kStepMs;
    aligner.slide_reference_signal = 1;
    return setting;
  };
  const Setting setting = Largest(0, 1 << 20, grow);
  const auto rate = static_cast<size_t>(setting.rate);
  size_t aligned = 0;
  size_t erased = 0;
  std::unique_ptr<test::EchoCanceller> canceller;
  while (state.KeepRunning()) {
    state.PauseTiming();
    canceller = std::make_unique<test::EchoCanceller>(setting.config, setting.rate);
    const size_t unheard = Held(*canceller) - rate / 2;  // It latches within half a second.
    test::EchoStreams streams = LateEcho(unheard, Held(*canceller) + rate);
    state.ResumeTiming();
    AlignAndEraseWhatWasHeld(canceller.get(), &streams, rate);
    aligned = streams.mixed_consumed;
    erased = streams.output.size();
  }
  if (!ErasedAll(*canceller, erased, aligned)) {
    state.SkipWithError("The canceller did not erase what it held.");
  }
  bench::MarkAsSecondsOfAudio(state, static_cast<double>(aligned) / static_cast<double>(rate));
  bench::MarkShareOfLimit(state, EchoCancellerOperations(canceller->data(), setting.rate));
}
BENCHMARK(AlignThenEraseAtLimit)->Name("limit/echo_aligning_then_erasing")->Iterations(3);

// The example's dearest eraser at the highest of the usual rates, with as much history as the read
// that latches can try over and erase. The microphone hears nothing of the reference until the
// history is full, and then its echo. The row's time is that of the calls up to that read and of
// the read, all of which a source faster than real time gives the stream in one read.
void LatchingReadAtLimit(benchmark::State& state) {
  const auto grow = [](int64_t history_ms) {
    Setting setting{test::ExampleEchoConfig(dorix::kEraserTypeLpc, dorix::kEraserDataTypeFixed),
                    kHighRate};
    setting.config.sample_buffer_history_ms = static_cast<int32_t>(history_ms);
    setting.config.aligner_config.slide_reference_signal = 1;
    return setting;
  };
  const Setting setting = Largest(0, 1 << 20, grow);
  const auto rate = static_cast<size_t>(setting.rate);
  size_t erased = 0;
  std::unique_ptr<test::EchoCanceller> canceller;
  while (state.KeepRunning()) {
    state.PauseTiming();
    canceller = std::make_unique<test::EchoCanceller>(setting.config, setting.rate);
    const size_t unheard = HeldRoom(*canceller) + rate;
    test::EchoStreams streams = LateEcho(unheard, unheard + 4 * rate);
    const size_t call = rate / 100;
    state.ResumeTiming();
    while (!canceller->latched() && canceller->Process({call, call, call}, &streams)) continue;
    const size_t before = streams.output.size();
    canceller->Process({call, call, HeldRoom(*canceller)}, &streams);
    erased = streams.output.size() - before;
  }
  if (!ErasedAll(*canceller, erased, Held(*canceller))) {
    state.SkipWithError("The read did not erase all that was held.");
  }
  bench::MarkShareOfLimit(state, EchoCancellerLatchOperations(canceller->data()));
}
BENCHMARK(LatchingReadAtLimit)->Name("limit/echo_latching_read")->Iterations(3);

// A still aligner with the longest reference window that loads at a rate, trying every 500 ms,
// which is as often as windows that need a transform of 2^20 points may try; and a microphone that
// never matches it, so that the output begins once the history and the window are full. From a
// fast source, the read that first gives output makes every attempt as the mixed window fills,
// which only the second's work of each bounds: this row times that read.
void FirstOutputOfLongestWindow(benchmark::State& state) {
  const auto rate = static_cast<int32_t>(state.range(0));
  const auto grow = [&](int64_t window_ms) {
    Setting setting{{}, rate};
    dorix::AlignerConfig& aligner = setting.config.aligner_config;
    aligner.latch_threshold = 2;
    aligner.signal_step_ms = 500;
    aligner.min_reference_signal_ms = aligner.max_reference_signal_ms =
        static_cast<int32_t>(window_ms);
    return setting;
  };
  const Setting setting = Largest(1000, 1 << 22, grow);
  size_t held = 0;
  std::unique_ptr<test::EchoCanceller> canceller;
  while (state.KeepRunning()) {
    state.PauseTiming();
    canceller = std::make_unique<test::EchoCanceller>(setting.config, setting.rate);
    held = Held(*canceller);
    test::EchoStreams streams{test::Noise(held + rate, 8000, 1), test::Noise(held + rate, 8000, 2)};
    const size_t call = static_cast<size_t>(rate) / 100;
    state.ResumeTiming();
    while (streams.output.empty() && canceller->Process({call, call, call}, &streams)) continue;
  }
  state.counters["window_s"] = setting.config.aligner_config.max_reference_signal_ms / 1000.0;
  bench::MarkAsSecondsOfAudio(state, static_cast<double>(held) / rate);
  bench::MarkShareOfLimit(state, EchoCancellerOperations(canceller->data(), setting.rate));
}
BENCHMARK(FirstOutputOfLongestWindow)
    ->Name("echo/first_output_of_longest_window")
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(48000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void SmoothAtLimit(benchmark::State& state, dorix::EraserDataType data_type, bool long_frames) {
  AtLimit(state, 3, 1 << 20, true, [&](int64_t passes) {
    Setting setting = Frames(long_frames, dorix::kEraserTypeOriginal, data_type, kRate);
    setting.config.eraser_config.frequency_smoothing_iterations = static_cast<int32_t>(passes);
    return setting;
  });
}

// Solving at every frame. In float, a subnormal forgetting factor keeps every update of every lag
// on the processor's slow path, as correlations that decay through the subnormal range over a long
// silence do.
void LagsAtLimit(benchmark::State& state, dorix::EraserDataType data_type, bool long_frames) {
  AtLimit(state, 2, 1 << 20, true, [&](int64_t max_lag) {
    Setting setting = Frames(long_frames, dorix::kEraserTypeLpc, data_type, kHighRate);
    dorix::CrossCorrelationConfig& correlation = Subband(&setting).cross_correlation_config;
    correlation.max_lag = static_cast<int32_t>(max_lag);
    if (data_type == dorix::kEraserDataTypeFloat) correlation.forgetting_factor = 1e-40F;
    Subband(&setting).update_rate = 1;
    return setting;
  });
}

// The highest rate, in steps that keep 2000 frames a second, with the least work for each bin
// that each eraser allows: no smoothing, or the fewest lags and a solution at every frame.
void RateAtLimit(benchmark::State& state, dorix::EraserType type, dorix::EraserDataType data_type) {
  AtLimit(state, 2, 1 << 20, true, [&](int64_t bins) {
    Setting setting = SmallFrames(type, data_type, static_cast<int32_t>(bins * 2000));
    setting.config.eraser_config.frequency_smoothing_iterations = 0;
    if (type == dorix::kEraserTypeLpc) {
      const bool fixed = data_type == dorix::kEraserDataTypeFixed;
      Subband(&setting).cross_correlation_config.max_lag = fixed ? 2 : 0;
      Subband(&setting).predictor_order = fixed ? 3 : 1;
      Subband(&setting).update_rate = 1;
    }
    return setting;
  });
}

// Each eraser in each data type: its passes or lags in small and long frames, and its rate.
[[maybe_unused]] const bool kErasersAtLimit = [] {
  const auto row = [](const std::string& name, auto run, auto... args) {
    // The library keeps each row that it is given until the process ends.
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
    benchmark::RegisterBenchmark(("limit/echo_" + name).c_str(), run, args...)->Iterations(3);
  };
  for (const auto& [data_type, data_name] :
       {std::pair{dorix::kEraserDataTypeFloat, "float"}, {dorix::kEraserDataTypeFixed, "fixed"}}) {
    for (const bool long_frames : {false, true}) {
      const std::string form = data_name + std::string(long_frames ? "_long_frames" : "");
      row("original_" + form, SmoothAtLimit, data_type, long_frames);
      row("lpc_" + form, LagsAtLimit, data_type, long_frames);
    }
    row(std::string("rate_original_") + data_name, RateAtLimit, dorix::kEraserTypeOriginal,
        data_type);
    row(std::string("rate_lpc_") + data_name, RateAtLimit, dorix::kEraserTypeLpc, data_type);
  }
  return true;
}();

}  // namespace
