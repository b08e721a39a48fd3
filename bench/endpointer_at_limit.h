// Endpointers at the limits, for the benchmarks of the slowest that load: a model of one frontend
// and one small network, made as large as the limits let one kind of work be, and run at its worst.

#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "at_limit.h"
#include "audio_seconds.h"
#include "speech/dorix/endpointer/endpointer_handles.h"
#include "speech/dorix/endpointer/endpointer_model.h"
#include "speech/dorix/endpointer/test_endpointer.h"
#include "support/small_networks.h"

namespace bench::endpointer {

constexpr float kLowestHz = 100;
constexpr float kHighestHz = 7000;

struct Shape {
  uint32_t sample_rate = 16000;
  bool gain_control = false;
  uint32_t frame_step_ms = 10;
  uint32_t frame_size_ms = 25;
  int32_t channels = 32;
  uint32_t gain_normalisation = 0;             // Its mode.
  float gain_offset = 0.001F;                  // Its offset, the noise of a silent channel.
  int32_t context = 0;                         // On both sides of the window.
  uint32_t hidden = 8;                         // Outputs of the first layer.
  int32_t history = 15;                        // Frames of the machine's windows.
  int32_t feature_scale = 64;                  // The filterbank's output_scale.
  bool jumping_tones = false;                  // Rather than noise: see JumpingTones.
  test::Bytes embedded;                        // An engine's network, in place of the small one.
  std::optional<test::RecordBuilder> network;  // A small network in place of the one above.
};

inline test::Bytes Model(const Shape& shape) {
  using test::RecordBuilder;
  test::EndpointerModel parts;
  parts.frontend.U32(1, shape.frame_step_ms)
      .U32(2, shape.frame_size_ms)
      .F32(3, 0.97F)
      .I32(4, shape.context)
      .I32(5, shape.context)
      .Record(7, RecordBuilder()
                     .I32(2, shape.channels)
                     .F32(3, kHighestHz)
                     .F32(4, kLowestHz)
                     .I32(5, shape.feature_scale))
      .Record(9, RecordBuilder().U32(1, shape.gain_control ? 1 : 0))
      .Record(11, RecordBuilder().U32(1, shape.gain_normalisation).F32(3, shape.gain_offset));
  parts.machine.I32(2, shape.history).I32(3, shape.history).I32(4, shape.history);
  const uint32_t inputs = (2 * shape.context + 1) * shape.channels;
  if (shape.network) {
    parts.network = shape.network;
  } else if (shape.embedded.empty()) {
    parts.network = test::NnModelRecord(
        {test::NnSumLayerRecord(inputs, shape.hidden), test::NnSumLayerRecord(shape.hidden, 1)});
  } else {
    parts.network = test::NnEmbeddedRecord(shape.embedded);
  }
  return parts.Root().Encode();
}

// The shape that `grow` makes of the largest size in [low, high) whose endpointer loads.
template <typename Grow>
Shape Largest(int64_t low, int64_t high, Grow grow) {
  return grow(LargestThatLoads(low, high, [&](int64_t size) {
    const Shape shape = grow(size);
    const test::Bytes model = Model(shape);
    return test::Endpointer(model, shape.sample_rate).ok();
  }));
}

// A tone at the middle of each channel, whose loudness jumps every 10 ms, in each channel on its
// own, between silence and the loudest that the sum allows. So the features of a frame differ, and
// each takes all the values that a feature can take.
inline test::Samples JumpingTones(const Shape& shape) {
  const auto mel = [](double hz) { return 1127 * std::log1p(hz / 700); };
  const double rate = shape.sample_rate;
  const size_t step = shape.sample_rate / 100;
  std::vector<double> hz(shape.channels);
  for (int32_t c = 0; c < shape.channels; ++c) {
    const double place =
        mel(kLowestHz) + (mel(kHighestHz) - mel(kLowestHz)) * (c + 1) / (shape.channels + 1);
    hz[c] = 700 * std::expm1(place / 1127);
  }
  std::mt19937 random(1);
  std::uniform_real_distribution<double> decibels(-90, 0);
  std::vector<double> amplitudes(shape.channels);
  test::Samples samples(shape.sample_rate);
  for (size_t i = 0; i < samples.size(); ++i) {
    if (i % step == 0) {
      for (double& amplitude : amplitudes) {
        amplitude = 32000.0 / shape.channels * std::pow(10, decibels(random) / 20);
      }
    }
    double sum = 0;
    for (int32_t c = 0; c < shape.channels; ++c) {
      sum += amplitudes[c] * std::sin(2 * M_PI * hz[c] * static_cast<double>(i) / rate);
    }
    samples[i] = static_cast<int16_t>(std::lround(sum));
  }
  return samples;
}

// Loud sound from the first frame on, and a history already full of speech, so that each second
// costs its most: in speech, the machine walks its history three times on each update.
inline void Run(benchmark::State& state, const Shape& shape) {
  const test::Bytes model = Model(shape);
  test::Endpointer endpointer(model, shape.sample_rate);
  if (!endpointer.ok()) return state.SkipWithError("the model was refused");
  dorix::EndpointerState& parts = *endpointer.state()->state;
  const size_t second = shape.sample_rate;
  const size_t call = second / 100;
  const test::Samples noise = shape.jumping_tones ? JumpingTones(shape) : test::Noise(second, 1000);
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
  MarkAsOneSecondOfAudio(state);
  MarkShareOfLimit(state, EndpointerOperationsPerSecond(parts.data, shape.sample_rate));
  state.counters["file_bytes"] = static_cast<double>(model.size());
}

}  // namespace bench::endpointer
