// The sample endpointer, and its frontend alone, on a recording in 10 ms calls; its loading; and
// the slowest endpointers that the limits accept.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "at_limit.h"
#include "audio_seconds.h"
#include "speech/dorix/endpointer/endpointer_handles.h"
#include "speech/dorix/endpointer/endpointer_model.h"
#include "speech/dorix/endpointer/test_endpointer.h"
#include "speech/dorix/frontend/frontend.h"
#include "support/sample_layers.h"
#include "support/small_networks.h"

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

using test::RecordBuilder;

struct Shape {
  uint32_t sample_rate = kSecond;
  bool gain_control = false;
  uint32_t frame_step_ms = 10;
  uint32_t frame_size_ms = 25;
  int32_t channels = 32;
  uint32_t gain_normalisation = 0;  // Its mode.
  int32_t context = 0;              // On both sides of the window.
  uint32_t hidden = 8;              // Outputs of the first layer.
  int32_t history = 15;             // Frames of the machine's windows.
  test::Bytes embedded;             // An engine's network, in place of the small one.
};

test::Bytes Model(const Shape& shape) {
  test::EndpointerModel parts;
  parts.frontend.U32(1, shape.frame_step_ms)
      .U32(2, shape.frame_size_ms)
      .F32(3, 0.97F)
      .I32(4, shape.context)
      .I32(5, shape.context)
      .Record(7, RecordBuilder().I32(2, shape.channels).F32(3, 7000).F32(4, 100).I32(5, 64))
      .Record(9, RecordBuilder().U32(1, shape.gain_control ? 1 : 0))
      .Record(11, RecordBuilder().U32(1, shape.gain_normalisation));
  parts.machine.I32(2, shape.history).I32(3, shape.history).I32(4, shape.history);
  const uint32_t inputs = (2 * shape.context + 1) * shape.channels;
  parts.network = shape.embedded.empty()
                      ? test::NnModelRecord({test::NnSumLayerRecord(inputs, shape.hidden),
                                             test::NnSumLayerRecord(shape.hidden, 1)})
                      : test::NnEmbeddedRecord(shape.embedded);
  return parts.Root().Encode();
}

template <typename Grow>
Shape Largest(int64_t low, int64_t high, Grow grow) {
  return grow(bench::LargestThatLoads(low, high, [&](int64_t size) {
    const Shape shape = grow(size);
    const test::Bytes model = Model(shape);
    return test::Endpointer(model, shape.sample_rate).ok();
  }));
}

// Noise from the first frame on, and a history already full of speech, so that each second costs
// its most: in speech, the machine walks its history three times on each update.
void Run(benchmark::State& state, const Shape& shape) {
  const test::Bytes model = Model(shape);
  test::Endpointer endpointer(model, shape.sample_rate);
  dorix::EndpointerState& parts = *endpointer.state()->state;
  const size_t second = shape.sample_rate;
  const size_t call = second / 100;
  const test::Samples noise = test::Noise(second, 1000);
  for (size_t fed = 0; fed < static_cast<size_t>(parts.data->frontend_data.frame_size);) {
    endpointer.Feed(noise.data(), second, call, [](size_t, dorix::EndpointerResult) {});
    fed += second;
  }
  dorix::CircularBufferInt16& flags = parts.machine.input_buffer;
  flags.Commit(flags.Room());
  std::fill_n(flags.data, flags.capacity, 1);
  parts.machine.ep_state = dorix::kEpStateSpeechOn;
  for ([[maybe_unused]] auto iteration : state) {
    endpointer.Feed(noise.data(), second, call, [](size_t, dorix::EndpointerResult result) {
      benchmark::DoNotOptimize(result);
    });
  }
  bench::MarkAsOneSecondOfAudio(state);
  bench::MarkShareOfLimit(state, EndpointerOperationsPerSecond(parts.data, shape.sample_rate));
  state.counters["file_bytes"] = static_cast<double>(model.size());
}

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
