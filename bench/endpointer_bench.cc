// The sample endpointer, and its frontend alone, on a recording in 10 ms calls; its loading; and
// the slowest endpointers that the limits accept.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>

#include "audio_seconds.h"
#include "endpointer_at_limit.h"
#include "fastest_calls.h"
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
        // In float, the power of a subnormal noise takes a slow path in each empty channel.
        shape.gain_offset = 1e-40F;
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

// The engine's layer kinds, each in the form and shape that does the least for the work that it
// counts, as measured. Each reads the frontend's window, and grows in the one size that is
// bisected.
template <Shape (*kGrow)(int64_t size), int64_t kLargest = 1 << 16>
void Embedded(benchmark::State& state) {
  Run(state, Largest(1, kLargest, kGrow));
}

Shape Running(const test::RecordBuilder& network, Shape shape = {}) {
  shape.embedded = network.Encode();
  return shape;
}

// Float weights are subnormal, which the engine takes as 0 where it multiplies, so that no product
// or sum takes the slow path that some processors have for them: these rows show that a file gains
// nothing by them. The counts are those of normal values (docs/formats.md, "Arithmetic").
constexpr float kSubnormal = 1e-39F;
constexpr test::SampleLayers kFloat{qev::NO_QUANTIZATION, /*layout=*/0, qev::RECTIFIED_LINEAR,
                                    kSubnormal};
constexpr test::SampleLayers kUint8{qev::ASYMMETRIC_UINT8};
constexpr test::SampleLayers kFloatByColumns{qev::NO_QUANTIZATION, /*layout=*/1,
                                             qev::RECTIFIED_LINEAR, kSubnormal};
const int32_t kInputs = Shape{}.channels;

int32_t Int(int64_t size) { return static_cast<int32_t>(size); }

// A window of one feature, so that each output costs the least of its own.
Shape OneChannel() {
  Shape shape;
  shape.channels = 1;
  return shape;
}

Shape FloatDnn(int64_t outputs) { return Running(kFloat.Dnn(kInputs, Int(outputs)).Network()); }

// A network is at most 65,535 wide, which keeps this one at some 0.8 of the limit.
Shape SoftmaxDnn(int64_t outputs) {
  test::SampleLayer layer = kFloat.Dnn(1, Int(outputs));
  layer.config.U32(3, qev::SOFTMAX);
  return Running(layer.Network(), OneChannel());
}

// With a memory of one value, each filter is mostly the fixed cost of its quantised product.
Shape QuantisedSvdf(int64_t outputs) {
  return Running(kUint8.Svdf(kInputs, Int(outputs), 1, 1).Network());
}
Shape FloatSvdf(int64_t outputs) {
  return Running(kFloatByColumns.Svdf(kInputs, Int(outputs), 1, 1).Network());
}

// Many cells projected onto one output: the gates' products are the narrowest.
Shape FloatLstm(int64_t cells) { return Running(kFloat.Lstm(kInputs, 1, Int(cells)).Network()); }
Shape QuantisedLstm(int64_t cells) {
  return Running(kUint8.Lstm(1, 1, Int(cells)).Network(), OneChannel());
}
Shape Version1Lstm(int64_t cells) { return Running(kUint8.Version1Lstm(kInputs, Int(cells))); }

Shape Recurrent(int64_t outputs) {
  return Running(kFloat.Recurrent(kInputs, Int(outputs)).Network());
}

// A window of 29 frames, and weights stored by rows: each output gathers its column of 928 bytes,
// one from each 64 kB row, which is as many as a description may hold. The endpointer names no
// units, so that each output is unit 0.
Shape SparseOutput(int64_t outputs) {
  Shape shape;
  shape.context = 14;
  const int32_t inputs = (2 * shape.context + 1) * shape.channels;
  return Running(kUint8.SparseOutput(inputs, Int(outputs), 1 << 16).Network(), shape);
}

Shape AuxiliaryInput(int64_t outputs) {
  return Running(kUint8.DnnWithAuxInput(1, Int(outputs), 1).Network(), OneChannel());
}

// Stored by columns, so that each id reads one value from each column, and of as many rows as let
// the widest table that a description may hold reach the limit of work. The features are ids, which
// the tones spread over the whole table: at this scale they reach close to 2,600, from 0.
Shape Embedding(int64_t outputs) {
  Shape shape;
  shape.jumping_tones = true;
  shape.feature_scale = 320;
  return Running(kFloatByColumns.Embedding(kInputs, Int(outputs), 2'600).Network(), shape);
}

// Filters of one value at each place, and one group for all places.
Shape Convolution(int64_t filters) {
  return Running(kUint8.Convolution(1, Int(filters), kInputs, kInputs).Network());
}

// The largest weights that load, in one dense layer on a window of 9 frames, stored both ways, in
// float and in 8 bits. With a frame every millisecond they are counted as in the caches; with one
// every 10 ms, as streamed from memory, and where the kernels walk across their storage, as missing
// the caches.
template <const test::SampleLayers* kMake, uint32_t kStepMs>
Shape Weights(int64_t outputs) {
  Shape shape;
  shape.frame_step_ms = kStepMs;
  shape.frame_size_ms = std::max(kStepMs, 2U);
  shape.context = 4;
  const int32_t inputs = (2 * shape.context + 1) * shape.channels;
  return Running(kMake->Dnn(inputs, Int(outputs)).Network(), shape);
}
constexpr test::SampleLayers kUint8ByColumns{qev::ASYMMETRIC_UINT8, /*layout=*/1};

#define ENGINE_ROW(grow, name, ...) \
  BENCHMARK(Embedded<grow, ##__VA_ARGS__>)->Name("limit/endpointer_engine_" name)->Iterations(3)

ENGINE_ROW(FloatDnn, "dnn_float");
ENGINE_ROW(SoftmaxDnn, "dnn_softmax");
ENGINE_ROW(QuantisedSvdf, "svdf_uint8");
ENGINE_ROW(FloatSvdf, "svdf_float");
ENGINE_ROW(FloatLstm, "lstm_float");
ENGINE_ROW(QuantisedLstm, "lstm_uint8");
ENGINE_ROW(Version1Lstm, "lstm_version_1", 1 << 12);
ENGINE_ROW(Recurrent, "recurrent", 1 << 12);
ENGINE_ROW(SparseOutput, "sparse_output", 1 << 8);
ENGINE_ROW(AuxiliaryInput, "auxiliary_input");
ENGINE_ROW(Embedding, "embedding", 1 << 13);
ENGINE_ROW(Convolution, "convolution");
ENGINE_ROW((Weights<&kFloat, 1>), "weights_float_1ms");
ENGINE_ROW((Weights<&kFloatByColumns, 1>), "weights_float_by_columns_1ms");
ENGINE_ROW((Weights<&kUint8, 1>), "weights_uint8_1ms");
ENGINE_ROW((Weights<&kUint8ByColumns, 1>), "weights_uint8_by_columns_1ms");
ENGINE_ROW((Weights<&kFloat, 10>), "weights_float_10ms");
ENGINE_ROW((Weights<&kFloatByColumns, 10>), "weights_float_by_columns_10ms");
ENGINE_ROW((Weights<&kUint8, 10>), "weights_uint8_10ms");
ENGINE_ROW((Weights<&kUint8ByColumns, 10>), "weights_uint8_by_columns_10ms");

// Chains of the tiniest layer of each kind, float and 8 bits, as long as the limits let them be: a
// run is then nearly all of what each layer pays whatever its size. An embedding's first ids are
// features of a small scale, which its table holds.
void Chain(benchmark::State& state, const test::SampleLayer& layer) {
  Shape shape = OneChannel();
  if (layer.type == qev::EMBEDDING) shape.feature_scale = 1;
  Run(state, Largest(1, INT16_MAX, [&](int64_t length) {
        return Running(test::Chain(layer, Int(length)), shape);
      }));
}

[[maybe_unused]] const bool kChainsAtLimit = [] {
  for (const auto& [make, form] : {std::pair{kFloat, "float"},
                                   {kUint8, "uint8"},
                                   {test::SampleLayers{qev::SYMMETRIC_INT8}, "int8"}}) {
    for (const auto& [name, layer] : test::TiniestOfEachKind(make)) {
      // Signed weights, as an LSTM chain once had them, in that kind alone.
      if (make.quantization == qev::SYMMETRIC_INT8 && layer.type != qev::LSTM) continue;
      const std::string row = "limit/endpointer_engine_chain_" + std::string(name) + "_" + form;
      // The library keeps each row that it is given until the process ends.
      // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
      benchmark::RegisterBenchmark(row.c_str(), Chain, layer)->Iterations(3);
    }
  }
  return true;
}();

// Networks of the sizes that run on devices, at 10 ms steps: how much of the limit they are
// counted at, and what they take.
[[maybe_unused]] const bool kOrdinaryNetworks = [] {
  for (const test::NamedNetwork& named : test::OrdinaryNetworks()) {
    Shape shape;
    shape.channels = named.inputs;
    shape.embedded = named.network.Encode();
    const std::string row = "ordinary/endpointer_" + std::string(named.name);
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
    benchmark::RegisterBenchmark(row.c_str(), Run, shape)->Iterations(3);
  }
  return true;
}();

// The same chains with their records stored in an order that has nothing to do with the walk's, so
// that each layer finds none of its blocks near the last one's, and nearly as long as a chain may
// be, which is far more than the caches hold.
void ScatteredChain(benchmark::State& state, const test::SampleLayer& layer) {
  const auto grow = [&](int64_t frames_per_second, int64_t length) {
    Shape shape = OneChannel();
    if (layer.type == qev::EMBEDDING) shape.feature_scale = 1;
    // Rounded up, so that the frames that count in a second are the frames that run in it.
    shape.frame_step_ms = shape.frame_size_ms =
        static_cast<uint32_t>((1000 + frames_per_second - 1) / frames_per_second);
    return Running(test::ScatteredChain(layer, Int(length)), shape);
  };
  const auto loads = [](const Shape& shape) {
    return test::Endpointer(bench::endpointer::Model(shape), shape.sample_rate).ok();
  };
  const bench::RunsAndLength found = bench::LongestAtLimit(
      1 << 16, [&](int64_t frames, int64_t length) { return loads(grow(frames, length)); });
  Run(state, grow(found.runs_per_second, found.length));
  state.counters["layers"] = static_cast<double>(found.length);
  state.counters["frames_per_second"] = static_cast<double>(found.runs_per_second);
}

[[maybe_unused]] const bool kScatteredChainsAtLimit = [] {
  for (const auto& [make, form] : {std::pair{kFloat, "float"}, {kUint8, "uint8"}}) {
    for (const auto& [name, layer] : test::TiniestOfEachKind(make)) {
      const std::string row =
          "limit/endpointer_engine_scattered_chain_" + std::string(name) + "_" + form;
      // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
      benchmark::RegisterBenchmark(row.c_str(), ScatteredChain, layer)->Iterations(3);
    }
  }
  return true;
}();

// The most calls a second that load: a step of a few samples at a rate at which a long step's
// samples wrap, each scored, in calls of the ideal buffer. The count holds what each call costs
// through Java, which this row does not pay: bench/java runs the same file there.
void Calls(benchmark::State& state) {
  const bench::calls::Calling calling = bench::calls::FastestCallingEndpointer();
  test::Endpointer endpointer(calling.file, calling.sample_rate);
  const test::Samples noise = test::Noise(calling.sample_rate, 1000);
  const size_t call = EndpointerIdealBufferSamples(endpointer.data());
  for ([[maybe_unused]] auto iteration : state) {
    endpointer.Feed(noise.data(), noise.size(), call, [](size_t, dorix::EndpointerResult result) {
      benchmark::DoNotOptimize(result);
    });
  }
  bench::MarkAsOneSecondOfAudio(state);
  bench::MarkShareOfLimit(
      state, dorix::EndpointerOperationsPerSecond(endpointer.data()->data, calling.sample_rate));
  state.counters["sample_rate"] = calling.sample_rate;
  const size_t calls = (noise.size() + call - 1) / call;
  state.counters["calls"] = static_cast<double>(calls);
}
BENCHMARK(Calls)->Name("limit/endpointer_calls")->Iterations(3);

}  // namespace at_limit

}  // namespace
