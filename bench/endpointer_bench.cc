// The sample endpointer, and its frontend alone, on a recording in 10 ms calls; its loading; and
// the slowest endpointers that the limits accept.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "audio_seconds.h"
#include "endpointer_at_limit.h"
#include "speech/dorix/frontend/frontend.h"
#include "support/sample_layers.h"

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

// Endpointers at the limits, each with one kind of work made as large as they let it be.
namespace at_limit {

using bench::endpointer::Largest;
using bench::endpointer::Run;
using bench::endpointer::Shape;

void Frontend(benchmark::State& state) {
  Run(state, Largest(25, 1 << 20, [](int64_t ms) {
        Shape shape;
        shape.frame_size_ms = static_cast<uint32_t>(ms);
        return shape;
      }));
}
BENCHMARK(Frontend)->Name("limit/endpointer_frontend")->Iterations(3);

// The highest rate, with gain control on every sample and a frame every millisecond.
void Rate(benchmark::State& state) {
  Run(state, Largest(kSecond, 1 << 30, [](int64_t rate) {
        Shape shape;
        shape.sample_rate = static_cast<uint32_t>(rate);
        shape.gain_control = true;
        shape.frame_step_ms = shape.frame_size_ms = 1;
        return shape;
      }));
}
BENCHMARK(Rate)->Name("limit/endpointer_rate")->Iterations(3);

// Many channels, most of them empty, in frames of a millisecond.
void Channels(benchmark::State& state, uint32_t gain_normalisation) {
  Run(state, Largest(32, 1 << 16, [&](int64_t channels) {
        Shape shape;
        shape.frame_step_ms = 1;
        shape.frame_size_ms = 2;
        shape.channels = static_cast<int32_t>(channels);
        shape.gain_normalisation = gain_normalisation;
        shape.hidden = 1;
        return shape;
      }));
}
BENCHMARK_CAPTURE(Channels, table, 2)->Name("limit/endpointer_channels")->Iterations(3);
BENCHMARK_CAPTURE(Channels, float, 1)->Name("limit/endpointer_channels_float_gain")->Iterations(3);

void Network(benchmark::State& state) {
  Run(state, Largest(8, 1 << 24, [](int64_t hidden) {
        Shape shape;
        shape.context = 3;
        shape.hidden = static_cast<uint32_t>(hidden);
        return shape;
      }));
}
BENCHMARK(Network)->Name("limit/endpointer_network")->Iterations(3);

void History(benchmark::State& state) {
  Run(state, Largest(15, INT32_MAX, [](int64_t history) {
        Shape shape;
        shape.history = static_cast<int32_t>(history);
        return shape;
      }));
}
BENCHMARK(History)->Name("limit/endpointer_history")->Iterations(3);

// The engine's layer kinds that do the least for the work that they count.
template <test::SampleLayer (*kLayer)(int64_t size)>
void Embedded(benchmark::State& state) {
  Run(state, Largest(1, 1 << 16, [](int64_t size) {
        Shape shape;
        shape.embedded = kLayer(size).Network().Encode();
        return shape;
      }));
}

// Each reads the frontend's window of one frame.
test::SampleLayer FloatDnn(int64_t outputs) {
  return test::SampleLayers{}.Dnn(Shape{}.channels, static_cast<int32_t>(outputs));
}
test::SampleLayer QuantisedSvdf(int64_t outputs) {
  return test::SampleLayers{qev::ASYMMETRIC_UINT8}.Svdf(Shape{}.channels,
                                                        static_cast<int32_t>(outputs), 1, 16);
}
BENCHMARK(Embedded<FloatDnn>)->Name("limit/endpointer_engine_dnn_float")->Iterations(3);
BENCHMARK(Embedded<QuantisedSvdf>)->Name("limit/endpointer_engine_svdf_uint8")->Iterations(3);

}  // namespace at_limit

}  // namespace
