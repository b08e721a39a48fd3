// The sample hotword model, on 16 kHz audio in calls of 10 ms; and the slowest recognizers that
// the limits accept.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "at_limit.h"
#include "audio_seconds.h"
#include "speech/dorix/hotword/hotword_cost.h"
#include "speech/dorix/hotword/hotword_handles.h"
#include "speech/dorix/hotword/loudness_model.h"
#include "support/hotword_listening.h"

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
// ms frame is one step.
namespace at_limit {

using test::RecordBuilder;

constexpr uint32_t kHistory = 1000;

template <typename Grow>
test::LoudnessModel Largest(int64_t low, int64_t high, Grow grow) {
  return grow(bench::LargestThatLoads(low, high, [&](int64_t size) {
    const test::Bytes file = grow(size).Root().Encode();
    return test::LoadHotwordModel(file) != nullptr;
  }));
}

// Offers `audio` in calls of a frame, and counts the catch-ups and the detections, after each of
// which the verifier runs.
void Run(benchmark::State& state, const test::LoudnessModel& parts, const test::Samples& audio,
         void (*prepare)(HotwordState*) = nullptr) {
  const test::Bytes file = parts.Root().Encode();
  int64_t catch_ups = 0;
  const test::HotwordModel model =
      test::LoadHotwordModel(file, &catch_ups, [](HotwordEvent event, void* count) {
        if (event == kHotwordEventCatchUpDone) ++*static_cast<int64_t*>(count);
      });
  const test::Recognizer recognizer = test::NewRecognizer(model, 1);
  test::Listen(recognizer, audio, kCall, [](auto&&...) {});
  if (prepare != nullptr) prepare(recognizer->state);
  catch_ups = 0;
  int64_t detections = 0;
  for ([[maybe_unused]] auto iteration : state) {
    test::Listen(recognizer, audio, kCall, [&](auto&&...) { ++detections; });
  }
  bench::MarkAsOneSecondOfAudio(state);
  bench::MarkShareOfLimit(state, HotwordOperationsPerSecond(model->data, 16000));
  state.counters["file_bytes"] = static_cast<double>(file.size());
  for (const auto& [name, count] :
       {std::pair("catch_ups", catch_ups), {"detections", detections}}) {
    state.counters[name] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kAvgIterations);
  }
}

// Loud and silent frames by turns: the first stage wakes the main detector on every other step,
// and it catches up over the whole history each time.
void CatchUp(benchmark::State& state) {
  test::Samples audio = test::Noise(kSecond, 10000);
  for (size_t i = 0; i < audio.size(); ++i) {
    if (i / kCall % 2 == 1) audio[i] = 0;
  }
  Run(state,
      Largest(1, 1 << 20,
              [](int64_t hidden) {
                test::LoudnessModel parts;
                parts.AddFirstStage();
                parts.config.U32(6, kHistory);
                parts.root.Record(2, test::WideNetwork(static_cast<uint32_t>(hidden)));
                return parts;
              }),
      audio);
}
BENCHMARK(CatchUp)->Name("limit/hotword_catch_up")->Iterations(3);

// A loud second: the main detector fires on every step, and the verifier runs after it.
void Verifier(benchmark::State& state) {
  Run(state,
      Largest(1, 1 << 22,
              [](int64_t hidden) {
                test::LoudnessModel parts;
                parts.AddVerifier(RecordBuilder().F32(2, 0.5F));
                parts.root.Record(4, test::WideNetwork(static_cast<uint32_t>(hidden)));
                return parts;
              }),
      test::Noise(kSecond, 10000));
}
BENCHMARK(Verifier)->Name("limit/hotword_verifier")->Iterations(3);

// Phrases of many targets over the longest sliding window, which is full from the start.
void Search(benchmark::State& state) {
  constexpr uint32_t kWindow = 65536;
  Run(state,
      Largest(1, 2048,
              [](int64_t targets) {
                test::LoudnessModel parts;
                const auto phrase = test::Phrase(static_cast<int16_t>(targets));
                parts.config.Record(3, test::Detector(phrase, kWindow));
                return parts;
              }),
      test::Noise(kSecond, 10000), [](HotwordState* recognizer) {
        DeepHotwordState* const detector = recognizer->main_deep_state;
        detector->frames_in_buffer = kWindow;
      });
}
BENCHMARK(Search)->Name("limit/hotword_search")->Iterations(3);

// Many phrases over a short window, which all fire on every step and have their power measured.
void Phrases(benchmark::State& state) {
  Run(state,
      Largest(1, 1 << 22,
              [](int64_t phrases) {
                test::LoudnessModel parts;
                const RecordBuilder target = RecordBuilder().I16(1, 1).F32(2, 0);
                std::vector<RecordBuilder> all(phrases, test::Phrase());
                RecordBuilder detector;
                detector.U32(1, phrases).U32(2, 1).Records(3, all).Record(4, target).U32(5, 1);
                parts.config.Record(3, detector);
                return parts;
              }),
      test::Noise(kSecond, 10000));
}
BENCHMARK(Phrases)->Name("limit/hotword_phrases")->Iterations(3);

// A streaming convolution, which only a recognizer runs, of many filters in 1 ms frames. Each step
// computes the newest patch of every filter and ages the others, which cost far less: with a
// single patch, the filters are as many as the limit allows.
void StreamingConvolution(benchmark::State& state) {
  constexpr uint32_t kPatches = 1;
  Run(state,
      Largest(1, 1 << 16,
              [](int64_t filters) {
                test::LoudnessModel parts;
                parts.frontend.U32(1, 1).U32(2, 1);
                const auto count = static_cast<uint32_t>(filters);
                const RecordBuilder layer =
                    test::NnLayerRecord(8 * kPatches, std::vector<int8_t>(4 * count + 8, 1),
                                        std::vector<int32_t>(count))
                        .U32(5, count * kPatches)
                        .U32(6, 4);
                parts.root.Record(
                    2, test::NnModelRecord({test::WithPatches(layer, kNnLayerStreamingConvolution,
                                                              {1, 4, 1, 4}, count),
                                            test::NnSumLayerRecord(count * kPatches, 1)}));
                return parts;
              }),
      test::Noise(kSecond, 10000));
}
BENCHMARK(StreamingConvolution)->Name("limit/hotword_streaming_convolution")->Iterations(3);

}  // namespace at_limit

}  // namespace
