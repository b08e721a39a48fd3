// The sample endpointer, and its frontend alone, on a recording in 10 ms calls.

#include <benchmark/benchmark.h>

#include "audio_seconds.h"
#include "speech/dorix/endpointer/endpointer_handles.h"
#include "speech/dorix/endpointer/test_endpointer.h"
#include "speech/dorix/frontend/frontend.h"

namespace {

constexpr size_t kSecond = 16000;
constexpr size_t kCall = 160;

// Each iteration gets the recording's next second.
template <typename ProcessSecond>
void RunOnRecording(benchmark::State& state, ProcessSecond process_second) {
  const test::Bytes model = test::ExampleFile("endpointer.model");
  const test::Samples audio = test::ExampleRecording("conversation.wav");
  test::Endpointer endpointer(model);
  for (size_t second = 0; state.KeepRunning(); second = (second + 1) % (audio.size() / kSecond)) {
    process_second(endpointer, &audio[second * kSecond]);
  }
  bench::MarkAsOneSecondOfAudio(state);
}

void Frontend(benchmark::State& state) {
  RunOnRecording(state, [](test::Endpointer& endpointer, const int16_t* samples) {
    dorix::EndpointerState* const parts = endpointer.state()->state;
    const dorix::FrontendData* const data = &parts->data->frontend_data;
    dorix::FrontendState* const frontend = &parts->frontend_state;
    for (size_t taken = 0; taken < kSecond;) {
      taken += FrontendAddSamples(samples + taken, kCall - taken % kCall, data, frontend);
      while (FrontendProcessFrames(data, frontend)) FrontendAdvanceStacker(data, frontend);
    }
  });
}
BENCHMARK(Frontend)->Name("frontend");

void Endpointer(benchmark::State& state) {
  RunOnRecording(state, [](test::Endpointer& endpointer, const int16_t* samples) {
    endpointer.Feed(samples, kSecond, kCall, [](size_t, dorix::EndpointerResult result) {
      benchmark::DoNotOptimize(result);
    });
  });
}
BENCHMARK(Endpointer)->Name("endpointer");

void Load(benchmark::State& state) {
  const test::Bytes model = test::ExampleFile("endpointer.model");
  for ([[maybe_unused]] auto iteration : state) {
    if (!test::Endpointer(model).ok()) return state.SkipWithError("the model was refused");
  }
}
BENCHMARK(Load)->Name("endpointer/load");

}  // namespace
