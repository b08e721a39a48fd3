// The input is an endpointer model. After a reset, and in blocks of another size, the same audio
// must give the same results.

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "fuzz/fuzz_target.h"
#include "speech/dorix/endpointer/endpointer_handles.h"
#include "speech/dorix/endpointer/test_endpointer.h"
#include "support/record_builder.h"
#include "support/small_networks.h"

namespace test {
namespace {

// Long enough for the gain control to act and for speech to start and stop.
constexpr size_t kBurstSamples = 2400;
// Keeps a run short, however few samples and however many values a frame has.
constexpr size_t kMaxFrames = 80;
constexpr size_t kMaxValues = 1 << 20;

Samples BurstsOfNoise() {
  Samples audio;
  for (const int16_t peak : {200, INT16_MAX, 0, 5000}) {
    const Samples burst = Noise(kBurstSamples, peak);
    audio.insert(audio.end(), burst.begin(), burst.end());
  }
  return audio;
}

std::vector<std::pair<int, int64_t>> Run(Endpointer& endpointer, size_t block) {
  static const Samples audio = BurstsOfNoise();
  const dorix::FrontendData& frontend = endpointer.data()->data->frontend_data;
  const size_t frames = std::min(kMaxFrames, kMaxValues / frontend.stacker_out_frame_size);
  const size_t count = std::min(audio.size(), frontend.frame_size + frames * frontend.frame_step);
  std::vector<std::pair<int, int64_t>> results;
  endpointer.Feed(audio.data(), count, block, [&](size_t, dorix::EndpointerResult result) {
    results.emplace_back(result.event, result.event_timestamp_ms);
  });
  return results;
}

// With a network that takes any window of up to 256 values.
Bytes ModelAround(const Bytes& frontend_config) {
  const auto config = RecordBuilder().F32(1, 0.5F).Array(4, frontend_config, 1).Record(5, {});
  return RecordBuilder::Root(dorix::kEndpointerRootHash, dorix::kEndpointerRootVersion)
      .Record(1, config)
      .Record(2, NnModelRecord({NnSumLayerRecord(256, 1), NnSumLayerRecord(1, 1)}))
      .Encode();
}

}  // namespace

std::vector<Bytes> FuzzSeeds() {
  std::vector<Bytes> seeds = ReadFiles(VectorFolder("endpointer"), ".model");
  seeds.push_back(ExampleFile("endpointer.model"));
  for (const Bytes& model : ReadFiles(VectorFolder("embedded"), ".model")) {
    if (Endpointer(model).ok()) seeds.push_back(model);
  }
  for (Bytes& seed : seeds) seed = WithoutModelId(seed);
  // The frontend's vectors have the options that the models lack.
  for (const Bytes& config : ReadFiles(VectorFolder("frontend"), ".config")) {
    seeds.push_back(ModelAround(config));
  }
  return seeds;
}

void FuzzOne(const Bytes& input) {
  for (const uint32_t sample_rate : {16000, 1000}) {
    Endpointer endpointer(input, sample_rate);
    if (!endpointer.ok()) continue;
    if (EndpointerModelId(endpointer.data()).size() > input.size()) std::abort();
    const auto first = Run(endpointer, 160);
    EndpointerReset(endpointer.state());
    if (Run(endpointer, 1001) != first) std::abort();
  }
}

}  // namespace test
