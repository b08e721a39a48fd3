// The sample hotword model, on 16 kHz audio in calls of 10 ms; and the slowest recognizers that
// the limits accept.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "at_limit.h"
#include "audio_seconds.h"
#include "base/arithmetic.h"
#include "fastest_calls.h"
#include "speech/dorix/hotword/hotword_cost.h"
#include "speech/dorix/hotword/hotword_handles.h"
#include "speech/dorix/hotword/loudness_model.h"
#include "support/hotword_listening.h"
#include "support/sample_layers.h"

namespace {

using namespace dorix;

constexpr size_t kSecond = 16000;
constexpr size_t kCall = 160;

void ListenToNoise(benchmark::State& state, bool first_stage) {
  const test::Bytes file = test::ExampleFile("hotword.model");
  bool stirred = false;
  const test::HotwordModel model = test::LoadHotwordModel(
      file, &stirred, [](HotwordEvent, void* flag) { *static_cast<bool*>(flag) = true; });
  if (!first_stage) HotwordDisableFirstStage(model.get());
  const test::Recognizer recognizer = test::NewRecognizer(model, 1);
  const test::Samples noise = test::Noise(kSecond, 1000);
  for ([[maybe_unused]] auto iteration : state) {
    test::Listen(recognizer, noise, kCall, [&](auto&&...) { stirred = true; });
  }
  if (stirred) state.SkipWithError("the noise was taken for the phrase");
  bench::MarkAsOneSecondOfAudio(state);
}

void Load(benchmark::State& state) {
  const test::Bytes file = test::ExampleFile("hotword.model");
  for ([[maybe_unused]] auto iteration : state) {
    const test::HotwordModel model = test::LoadHotwordModel(file);
    const test::Recognizer recognizer = test::NewRecognizer(model, 1);
    state.counters["data_bytes"] = model->arena.used;
    state.counters["recognizer_bytes"] = recognizer->arena.used;
  }
}

// The seconds that each call takes while a fresh recognizer listens to `audio`.
std::vector<double> TimeCalls(const test::Recognizer& recognizer, const test::Samples& audio) {
  std::vector<double> seconds;
  HotwordReset(recognizer.get());
  size_t consumed = 0;
  for (size_t position = 0; position + kCall <= audio.size(); position += consumed) {
    HotwordProcessResult result;
    const auto start = std::chrono::steady_clock::now();
    HotwordProcess(recognizer.get(), &audio[position], kCall, &consumed, &result);
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return seconds;
}

// The recording's phrases make the main detector catch up and the verifier run. Each call counts at
// its best of several passes, or the slowest would just be whichever the scheduler interrupted.
void SlowestCall(benchmark::State& state) {
  const test::Bytes file = test::ExampleFile("hotword.model");
  const test::HotwordModel model = test::LoadHotwordModel(file);
  const test::Recognizer recognizer = test::NewRecognizer(model, 1);
  const test::Samples audio = test::ExampleRecording("conversation.wav");
  std::vector<double> best = TimeCalls(recognizer, audio);
  for ([[maybe_unused]] auto iteration : state) {
    const std::vector<double> pass = TimeCalls(recognizer, audio);
    for (size_t i = 0; i < best.size(); ++i) best[i] = std::min(best[i], pass[i]);
    state.SetIterationTime(*std::max_element(best.begin(), best.end()));
  }
}

BENCHMARK_CAPTURE(ListenToNoise, idle, true)->Name("hotword/idle");
BENCHMARK_CAPTURE(ListenToNoise, main, false)->Name("hotword/main");
BENCHMARK(Load)->Name("hotword/load");
BENCHMARK(SlowestCall)->Name("hotword/slowest_call")->UseManualTime()->Iterations(20);

// Recognizers at the limits, each with one kind of work made as large as they let it be. Every 10
// ms frame is one step, and each is offered as the README's loop offers it: a step at a time, with
// a reset after each detection.
namespace at_limit {

using test::RecordBuilder;

constexpr uint32_t kHistory = 1000;

// The longest window and the longest smoothing.
constexpr uint32_t kWindow = 65536;
constexpr int16_t kSmoothing = INT16_MAX;

template <typename Grow>
test::LoudnessModel Largest(int64_t low, int64_t high, Grow grow) {
  return grow(bench::LargestThatLoads(low, high, [&](int64_t size) {
    const test::Bytes file = grow(size).Root().Encode();
    return test::LoadHotwordModel(file) != nullptr;
  }));
}

// The highest threshold, which only a posterior of all ones reaches.
constexpr float kNever = 65535.0F / 32768;

// A phrase of the first target that fires on every step, or never.
RecordBuilder Phrase(bool fires) { return test::Phrase().F32(1, fires ? 0.0F : kNever); }

test::Samples Loud() { return test::Noise(kSecond, 10000); }

// Loud and silent frames by turns, so that a first stage wakes the main detector on every other
// step, and it falls asleep on the others.
test::Samples LoudByTurns() {
  test::Samples audio = Loud();
  for (size_t i = 0; i < audio.size(); ++i) {
    if (i / kCall % 2 == 1) audio[i] = 0;
  }
  return audio;
}

struct Listening {
  const test::LoudnessModel& parts;
  test::Samples audio = Loud();
  int32_t num_speakers = 1;
  void (*prepare)(HotwordState*) = nullptr;
  bool adapts =
      false;  // Adapts the first speaker to each phrase before the reset, as enrolment does.
};

// Counts the catch-ups, the detections, after each of which the verifier runs, and those on which
// the first speaker had a score above 0.
void Run(benchmark::State& state, const Listening& listening) {
  const test::Bytes file = listening.parts.Root().Encode();
  int64_t catch_ups = 0;
  const test::HotwordModel model =
      test::LoadHotwordModel(file, &catch_ups, [](HotwordEvent event, void* count) {
        if (event == kHotwordEventCatchUpDone) ++*static_cast<int64_t*>(count);
      });
  const test::Recognizer recognizer = test::NewRecognizer(model, listening.num_speakers);
  const size_t call = HotwordIdealBufferSamples(model.get());
  int64_t detections = 0;
  int64_t scored = 0;
  const auto listen = [&] {
    test::Listen(recognizer, listening.audio, call, [&](const HotwordProcessResult& result, auto) {
      ++detections;
      const DeepVerifierResult* const verdict = result.verifier_result;
      if (verdict != nullptr && verdict->num_speakers > 0 && verdict->speaker_scores[0] > 0) {
        ++scored;
      }
      float score = 0;
      if (listening.adapts) HotwordAdaptSpeakerModel(recognizer.get(), 0, &score);
      HotwordReset(recognizer.get());
    });
  };
  listen();
  if (listening.prepare != nullptr) listening.prepare(recognizer->state);
  catch_ups = 0;
  detections = 0;
  scored = 0;
  for ([[maybe_unused]] auto iteration : state) listen();
  bench::MarkAsOneSecondOfAudio(state);
  bench::MarkShareOfLimit(state, HotwordOperationsPerSecond(model->data, listening.num_speakers));
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["targets"] = model->data->main_deep_data->num_targets;
  state.counters["state_bytes"] = static_cast<double>(recognizer->arena.used);
  for (const auto& [name, count] :
       {std::pair("catch_ups", catch_ups), {"detections", detections}, {"scored", scored}}) {
    state.counters[name] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kAvgIterations);
  }
}

// The first stage wakes the main detector on every other step, which never fires, and it catches
// up over the whole history each time.
void CatchUp(benchmark::State& state) {
  const test::LoudnessModel largest = Largest(1, 1 << 20, [](int64_t hidden) {
    test::LoudnessModel parts;
    parts.AddFirstStage();
    parts.config.U32(6, kHistory).Record(3, test::Detector(Phrase(false)));
    parts.root.Record(2, test::WideNetwork(static_cast<uint32_t>(hidden)));
    return parts;
  });
  Run(state, {largest, LoudByTurns()});
}
BENCHMARK(CatchUp)->Name("limit/hotword_catch_up")->Iterations(3);

// A loud second: the main detector fires on every step, the verifier runs after it, and again as
// the phrase enrols the speaker.
void Verifier(benchmark::State& state) {
  const test::LoudnessModel largest = Largest(1, 1 << 22, [](int64_t hidden) {
    test::LoudnessModel parts;
    parts.AddVerifier(RecordBuilder().F32(2, 0.5F));
    parts.root.Record(4, test::WideNetwork(static_cast<uint32_t>(hidden)));
    return parts;
  });
  Run(state, {largest, Loud(), 1, nullptr, true});
}
BENCHMARK(Verifier)->Name("limit/hotword_verifier")->Iterations(3);

// Phrases of many targets over the longest sliding window, which is full from the start.
void Search(benchmark::State& state) {
  const test::LoudnessModel largest = Largest(1, 2048, [](int64_t targets) {
    test::LoudnessModel parts;
    const auto phrase = test::Phrase(static_cast<int16_t>(targets));
    parts.config.Record(3, test::Detector(phrase, kWindow));
    return parts;
  });
  Run(state, {largest, Loud(), 1, [](HotwordState* recognizer) {
                recognizer->main_deep_state->frames_in_buffer = kWindow;
              }});
}
BENCHMARK(Search)->Name("limit/hotword_search")->Iterations(3);

// Many phrases over a short window, which all fire on every step and have their power measured.
void Phrases(benchmark::State& state) {
  const test::LoudnessModel largest = Largest(1, 1 << 22, [](int64_t phrases) {
    test::LoudnessModel parts;
    const RecordBuilder target = RecordBuilder().I16(1, 1).F32(2, 0);
    std::vector<RecordBuilder> all(phrases, test::Phrase());
    RecordBuilder detector;
    detector.U32(1, phrases).U32(2, 1).Records(3, all).Record(4, target).U32(5, 1);
    parts.config.Record(3, detector);
    return parts;
  });
  Run(state, {largest});
}
BENCHMARK(Phrases)->Name("limit/hotword_phrases")->Iterations(3);

// A main detector of one phrase over as many targets as load, each an output of the network.
struct ManyTargets {
  bool fires = true;  // On every step, or never.
  uint32_t window = kWindow;
  int16_t smoothing = kSmoothing;
  bool first_stage = false;
  uint32_t step_ms = 0;  // Of the frontend's frames, unless 0.
};

test::LoudnessModel MostTargets(const ManyTargets& shape, int64_t high) {
  return Largest(1, high, [&](int64_t targets) {
    test::LoudnessModel parts;
    if (shape.step_ms != 0) parts.frontend.U32(1, shape.step_ms).U32(2, shape.step_ms);
    if (shape.first_stage) parts.AddFirstStage();
    const auto count = static_cast<uint32_t>(targets);
    parts.config.Record(3,
                        test::Detector(Phrase(shape.fires), shape.window, count, shape.smoothing));
    parts.root.Record(2, test::ManyOutputNetwork(count));
    return parts;
  });
}

// Many targets of the longest smoothing over the longest window, which the caller clears after the
// detection on every step. Steps of 40 ms let the targets take more memory than a cache holds.
void Resets(benchmark::State& state) {
  ManyTargets shape;
  shape.step_ms = 40;
  Run(state, {MostTargets(shape, 1 << 16)});
}
BENCHMARK(Resets)->Name("limit/hotword_resets")->Iterations(3);

// Many targets of the shortest windows, each of whose rings lie apart, which fire on every step and
// are cleared after it.
void Targets(benchmark::State& state) {
  ManyTargets shape;
  shape.window = 1;
  shape.smoothing = 1;
  Run(state, {MostTargets(shape, 1 << 22)});
}
BENCHMARK(Targets)->Name("limit/hotword_targets")->Iterations(3);

// The same targets in a main detector that never fires, which a first stage wakes on every other
// step, and which is reset as it falls asleep on the others.
void WakeAndSleep(benchmark::State& state) {
  ManyTargets shape;
  shape.fires = false;
  shape.first_stage = true;
  Run(state, {MostTargets(shape, 1 << 16), LoudByTurns()});
}
BENCHMARK(WakeAndSleep)->Name("limit/hotword_wake_and_sleep")->Iterations(3);

// Empty confidence intervals, which each verification judges and resets.
void Intervals(benchmark::State& state) {
  const test::LoudnessModel largest = Largest(1, 1 << 26, [](int64_t intervals) {
    test::LoudnessModel parts;
    parts.AddVerifier(test::VerifierWithEmptyIntervals(static_cast<uint32_t>(intervals)));
    return parts;
  });
  Run(state, {largest});
}
BENCHMARK(Intervals)->Name("limit/hotword_intervals")->Iterations(3);

// As many enrolled speakers as a recognizer accepts, each scored on every step: of the widest
// verifier, whose products they are, and of the narrowest, whose speakers each cost a fixed share.
void Speakers(benchmark::State& state, uint32_t width) {
  const test::LoudnessModel parts = test::WideVerifierLoudnessModel(width);
  const test::Bytes file = parts.Root().Encode();
  const test::HotwordModel model = test::LoadHotwordModel(file);
  const auto speakers = static_cast<int32_t>(bench::LargestThatLoads(
      1, 1 << 24, [&](int64_t n) { return HotwordAcceptsSpeakers(model.get(), n); }));
  state.counters["speakers"] = speakers;
  Run(state, {parts, Loud(), speakers, [](HotwordState* recognizer) {
                for (int32_t slot = 0; slot < recognizer->num_speakers; ++slot) {
                  DeepVerifierSpeakerModel& speaker = *recognizer->speaker_models[slot];
                  speaker.train_count = 1;
                  speaker.magnitude = 1;  // So that every score divides.
                  std::fill_n(speaker.activations, speaker.activations_size, 1);
                }
              }});
}
BENCHMARK_CAPTURE(Speakers, wide, kWindow)->Name("limit/hotword_speakers")->Iterations(3);
BENCHMARK_CAPTURE(Speakers, narrow, 1)->Name("limit/hotword_speakers_narrow")->Iterations(3);

// A streaming convolution, which only a recognizer runs, of many filters in 1 ms frames. Each step
// computes the newest patch of every filter and ages the others, which cost far less: with a
// single patch, the filters are as many as the limit allows.
void StreamingConvolution(benchmark::State& state) {
  constexpr uint32_t kPatches = 1;
  const test::LoudnessModel largest = Largest(1, 1 << 16, [](int64_t filters) {
    test::LoudnessModel parts;
    parts.frontend.U32(1, 1).U32(2, 1);
    const auto count = static_cast<uint32_t>(filters);
    const RecordBuilder layer =
        test::NnLayerRecord(8 * kPatches, std::vector<int8_t>(4 * count + 8, 1),
                            std::vector<int32_t>(count))
            .U32(5, count * kPatches)
            .U32(6, 4);
    parts.root.Record(2, test::NnModelRecord({test::WithPatches(layer, kNnLayerStreamingConvolution,
                                                                {1, 4, 1, 4}, count),
                                              test::NnSumLayerRecord(count * kPatches, 1)}));
    return parts;
  });
  Run(state, {largest});
}
BENCHMARK(StreamingConvolution)->Name("limit/hotword_streaming_convolution")->Iterations(3);

// A main network whose first layer has rows of the four channels' weights `row_bytes` apart, each a
// miss of every cache and of the page tables, summed by a last layer that never fires. Steps of
// `step_ms` let the rows take more memory than the caches hold.
void RowsApart(benchmark::State& state, uint32_t row_bytes, uint32_t step_ms) {
  const int64_t runs = 1000 / step_ms;
  const test::LoudnessModel largest =
      Largest(1, kMaxOperationsPerSecond / runs / 32, [&](int64_t outputs) {
        test::LoudnessModel parts;
        parts.frontend.U32(1, step_ms).U32(2, step_ms);
        parts.config.Record(3, test::Detector(Phrase(false)));
        const auto count = static_cast<uint32_t>(outputs);
        parts.root.Record(2, test::NnModelRecord({test::NnRowsApartRecord(4, count, row_bytes),
                                                  test::NnSumLayerRecord(count, 1)}));
        return parts;
      });
  Run(state, {largest});
}
BENCHMARK_CAPTURE(RowsApart, 4096, 4096, 4)->Name("limit/hotword_rows_4k_apart")->Iterations(3);
BENCHMARK_CAPTURE(RowsApart, 8192, 8192, 2)->Name("limit/hotword_rows_8k_apart")->Iterations(3);
BENCHMARK_CAPTURE(RowsApart, 16384, 16384, 1)->Name("limit/hotword_rows_16k_apart")->Iterations(3);

// A main network of the tiniest 8-bit dense layers in a chain whose records are stored in an order
// that has nothing to do with the walk's, so that each layer finds none of its blocks near the last
// one's, and nearly as long as a chain may be. It never fires, so that it runs on every step.
void ScatteredChain(benchmark::State& state) {
  const test::SampleLayer layer =
      test::SampleLayers{qev::ASYMMETRIC_UINT8, /*layout=*/0, qev::TANH}.Dnn(1, 1);
  const auto grow = [&](int64_t steps_per_second, int64_t length) {
    test::LoudnessModel parts;
    // Rounded up, so that the steps that count in a second are the steps that run in it.
    const auto step_ms = static_cast<uint32_t>((1000 + steps_per_second - 1) / steps_per_second);
    parts.frontend.U32(1, step_ms).U32(2, step_ms);
    parts.frontend.Record(7, RecordBuilder().I32(2, 1).F32(3, 7000).F32(4, 100).I32(5, 64));
    parts.config.Record(3, test::Detector(Phrase(false)));
    const test::Bytes chain = test::ScatteredChain(layer, static_cast<int32_t>(length)).Encode();
    parts.root.Record(2, test::NnEmbeddedRecord(chain));
    return parts;
  };
  const bench::RunsAndLength found =
      bench::LongestAtLimit(1 << 16, [&](int64_t steps, int64_t length) {
        return test::LoadHotwordModel(grow(steps, length).Root().Encode()) != nullptr;
      });
  Run(state, {grow(found.runs_per_second, found.length)});
  state.counters["layers"] = static_cast<double>(found.length);
  state.counters["steps_per_second"] = static_cast<double>(found.runs_per_second);
}
BENCHMARK(ScatteredChain)->Name("limit/hotword_scattered_chain")->Iterations(3);

// A convolution whose patches are one channel wide, over windows of one patch's frames: the gather
// copies each value alone, to a patch of its own. Five windows a step, of as many channels as the
// limit allows.
void ValueByValueGather(benchmark::State& state) {
  constexpr uint32_t kWindows = 5;
  constexpr uint8_t kFrames = 255;
  const test::LoudnessModel largest = Largest(1, 256, [](int64_t channels) {
    return test::ConvolutionLoudnessModel(kWindows, kFrames, kFrames, 1,
                                          static_cast<int32_t>(channels));
  });
  Run(state, {largest});
}
BENCHMARK(ValueByValueGather)->Name("limit/hotword_value_by_value_gather")->Iterations(3);

// A second of loud noise at `rate` for one speaker, in calls of the ideal buffer with a reset after
// each detection.
void ListenToLoudNoiseAt(benchmark::State& state, const test::HotwordModel& model, uint32_t rate) {
  const test::Recognizer recognizer = test::NewRecognizer(model, 1);
  const test::Samples audio = test::Noise(rate, 10000);
  const size_t call = HotwordIdealBufferSamples(model.get());
  for ([[maybe_unused]] auto iteration : state) {
    test::Listen(recognizer, audio, call, [&](auto&&...) { HotwordReset(recognizer.get()); });
  }
  bench::MarkAsOneSecondOfAudio(state);
  bench::MarkShareOfLimit(state, HotwordOperationsPerSecond(model->data, 1));
  state.counters["sample_rate"] = rate;
}

// Frames of a sample or two at the highest rate that takes them: a step of `frame_step_ms` whose
// samples wrap past 32 bits to one. Each frame is nearly all fixed cost.
void OneSampleFrames(benchmark::State& state) {
  constexpr int64_t kWrap = int64_t{1} << 32;
  uint32_t rate = 0;
  uint32_t step_ms = 1000;
  test::Bytes file;
  test::HotwordModel model;
  platform::RedirectLog([](int, const char*, const char*) {});
  for (; model == nullptr && step_ms <= kSignalPowerHistoryMs; ++step_ms) {
    // The step's samples wrap to at most 1.5, which rounds to one.
    rate = static_cast<uint32_t>((kWrap + 1499) / step_ms);
    file = test::RareStepLoudnessModel(step_ms, 3 * step_ms).Root().Encode();
    model.reset(HotwordDataCreate(file.data(), file.size(), rate, nullptr, nullptr));
    if (model != nullptr && model->data->frontend_data.frame_step != 1) model.reset();
  }
  platform::RedirectLog(nullptr);
  if (model == nullptr) return state.SkipWithError("no rate takes frames of one sample");
  ListenToLoudNoiseAt(state, model, rate);
  state.counters["frame_size"] = model->data->frontend_data.frame_size;
}
BENCHMARK(OneSampleFrames)->Name("limit/hotword_one_sample_frames")->Iterations(3);

// A ramp step of some milliseconds whose samples at `rate` wrap past 32 bits to one: a product of
// 1,000 to 1,999 that is a multiple of the rate's factor of two, which 1,024 always is.
uint32_t MsOfOneSample(uint32_t rate) {
  const int twos = __builtin_ctz(rate);
  const uint32_t odd = rate >> twos;
  uint32_t inverse = odd;  // Modulo 8; each step doubles the bits that are right.
  for (int i = 0; i < 4; ++i) inverse *= 2 - odd * inverse;
  const uint32_t product = RoundUp(1000U, 1U << twos);
  return (product >> twos) * inverse;
}

// The rates at which a step of some milliseconds wraps past 32 bits to 64 samples, with that step,
// in increasing order. A rate with more than ten factors of two has no ramp step of one sample.
std::vector<std::pair<uint32_t, uint32_t>> RatesOf64SampleSteps(uint32_t low, uint32_t high) {
  constexpr uint64_t kWrap = uint64_t{1} << 32;
  std::vector<std::pair<uint32_t, uint32_t>> rates;
  for (uint32_t step_ms = 1; step_ms <= kSignalPowerHistoryMs; ++step_ms) {
    for (uint64_t wraps = 1; (wraps * kWrap) / step_ms < high; ++wraps) {
      const auto rate = static_cast<uint32_t>((wraps * kWrap + 64000) / step_ms);
      const auto samples = static_cast<uint32_t>(uint64_t{rate} * step_ms);
      // Well within the thousandths that round to 64.
      if (rate >= low && rate < high && __builtin_ctz(rate) <= 10 && samples >= 63600 &&
          samples <= 64400) {
        rates.emplace_back(rate, step_ms);
      }
    }
  }
  std::sort(rates.begin(), rates.end());
  return rates;
}

// Gain control that ramps and looks ahead one sample, which divides and copies on every sample,
// over the frontend's cheapest frames: 64 samples of one channel, with a window every 255 of them.
// Of the rates whose steps wrap to such frames, the highest that loads. On loud noise the gain
// moves by less than a unit a step at such rates, so the emergency rule never divides: each
// sample's weight covers that division.
void GainControlEverySample(benchmark::State& state) {
  const std::vector<std::pair<uint32_t, uint32_t>> rates = RatesOf64SampleSteps(1 << 20, 1 << 26);
  const auto file_at = [&](int64_t index) {
    const auto [rate, step_ms] = rates[index];
    return test::GainControlLoudnessModel(step_ms, MsOfOneSample(rate), 1500.0F / rate)
        .Root()
        .Encode();
  };
  const auto loads = [&](int64_t index) {
    const test::Bytes file = file_at(index);
    return test::HotwordModel(HotwordDataCreate(file.data(), file.size(), rates[index].first,
                                                nullptr, nullptr)) != nullptr;
  };
  const int64_t index = bench::LargestThatLoads(0, static_cast<int64_t>(rates.size()), loads);
  const uint32_t rate = rates[index].first;
  const test::Bytes file = file_at(index);
  const test::HotwordModel model(
      HotwordDataCreate(file.data(), file.size(), rate, nullptr, nullptr));
  const AutoGainControlData& gain = model->data->frontend_data.auto_gain_control_data;
  if (model->data->frontend_data.frame_step != 64 || gain.ramp_step_samples != 1 ||
      gain.buffer_samples != 1) {
    return state.SkipWithError("the frames or gain control are not as meant");
  }
  ListenToLoudNoiseAt(state, model, rate);
}
BENCHMARK(GainControlEverySample)->Name("limit/hotword_gain_every_sample")->Iterations(3);

// The most calls a second that load: a step of a few samples at a rate at which a long step's
// samples wrap, whose every loud step fires, in calls of the ideal buffer with a reset after each
// detection. With a verifier, the speaker is enrolled as the recognizer's Javadoc enrols. The count
// holds what each call costs through Java, which this row does not pay: `./dev calls` runs the same
// files there.
void Calls(benchmark::State& state, bool enrols) {
  const bench::calls::Calling calling = bench::calls::FastestCallingHotword(enrols);
  const test::HotwordModel model(HotwordDataCreate(calling.file.data(), calling.file.size(),
                                                   calling.sample_rate, nullptr, nullptr));
  const int32_t num_speakers = enrols ? 1 : 0;
  const test::Recognizer recognizer = test::NewRecognizer(model, num_speakers);
  const test::Samples audio = test::Noise(calling.sample_rate, 10000);
  const size_t call = HotwordIdealBufferSamples(model.get());
  int64_t detections = 0;
  for ([[maybe_unused]] auto iteration : state) {
    test::Listen(recognizer, audio, call, [&](auto&&...) {
      ++detections;
      float score = 0;
      if (enrols) HotwordAdaptSpeakerModel(recognizer.get(), 0, &score);
      HotwordReset(recognizer.get());
    });
  }
  bench::MarkAsOneSecondOfAudio(state);
  bench::MarkShareOfLimit(state, HotwordOperationsPerSecond(model->data, num_speakers));
  state.counters["sample_rate"] = calling.sample_rate;
  const size_t calls = (audio.size() + call - 1) / call;
  state.counters["calls"] = static_cast<double>(calls);
  state.counters["detections"] =
      benchmark::Counter(static_cast<double>(detections), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(Calls, reset, false)->Name("limit/hotword_calls")->Iterations(3);
BENCHMARK_CAPTURE(Calls, enrolled, true)->Name("limit/hotword_calls_enrolled")->Iterations(3);

}  // namespace at_limit

}  // namespace
