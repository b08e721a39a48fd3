// The sample hotword model, on 16 kHz audio in calls of 10 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "audio_seconds.h"
#include "speech/dorix/hotword/hotword_handles.h"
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

}  // namespace
