// The input is a pair of rates, a buffer size and a list of call sizes. However the audio is cut
// up, the output must be that of a single call.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_target.h"
#include "speech/dorix/decimation/test_decimator.h"

namespace test {
namespace {

struct Settings {
  int32_t input_rate;
  int32_t output_rate;
  int32_t ideal_buffer_size;
};

constexpr int kStreamSamples = 1000;
constexpr size_t kMaxTurns = 32;

}  // namespace

std::vector<Bytes> FuzzSeeds() {
  constexpr Settings kSeeds[] = {{32000, 16000, 1},   {24000, 16000, 64}, {44100, 16000, 3},
                                 {48000, 16000, 480}, {22050, 16000, 7},  {192000, 8000, 1}};
  std::vector<Bytes> seeds;
  for (const Settings& settings : kSeeds) {
    Bytes& seed = seeds.emplace_back(sizeof(settings));
    std::memcpy(seed.data(), &settings, sizeof(settings));
    seed.insert(seed.end(), {7, 23, 75, 0, 1, 1, 200, 4});
  }
  return seeds;
}

void FuzzOne(const Bytes& input) {
  Settings settings{};
  if (input.size() < sizeof(settings)) return;
  std::memcpy(&settings, input.data(), sizeof(settings));
  const auto [input_rate, output_rate, ideal_buffer_size] = settings;
  // The natives refuse these.
  if (output_rate < 1 || output_rate >= input_rate || ideal_buffer_size < 1) return;

  // The first turn is the smallest with which every kernel gets to the end of the stream.
  std::vector<std::vector<int>> turns = {{15, 1}};
  for (size_t i = sizeof(settings); i + 1 < input.size() && turns.size() < kMaxTurns; i += 2) {
    turns.push_back({input[i], input[i + 1]});
  }

  Decimator ragged(input_rate, output_rate, ideal_buffer_size);
  if (!ragged.ok()) return;
  static const Samples stream = Noise(kStreamSamples, INT16_MAX);
  Decimator whole(input_rate, output_rate, kStreamSamples);
  if (ragged.Run(stream, turns) != whole.Run(stream, {{kStreamSamples, kStreamSamples}})) {
    std::abort();
  }
}

}  // namespace test
