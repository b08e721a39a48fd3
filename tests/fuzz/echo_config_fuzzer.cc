// The input is a byte that picks the sample rate, and then a configuration. What is not refused
// must fit in memory, give back every sample that it takes, and do so alike however the audio is
// cut up.

#include <cstdlib>
#include <iterator>

#include "fuzz/fuzz_target.h"
#include "speech/dorix/echo_canceller/echo_canceller_cost.h"
#include "speech/dorix/echo_canceller/test_canceller.h"

namespace test {
namespace {

// At the low rates even long settings come to few samples, so a short stream reaches every phase.
constexpr int32_t kSampleRates[] = {8000, 1000, 250, 16000, 44100, 1, 3000000, INT32_MAX};

// The stream lasts long at those rates, so a configuration within the limits can still take minutes
// over it.
constexpr int64_t kMaxOperationsPerRun = 1 << 26;

// Silence, faint noise and full scale in turn.
Samples MakePlayed() {
  Samples played(200);
  for (const Samples& part : {Noise(1400, INT16_MAX), Noise(300, 3), Samples(300, INT16_MIN)}) {
    played.insert(played.end(), part.begin(), part.end());
  }
  return played;
}

const Samples& Played() {
  static const Samples played = MakePlayed();
  return played;
}

Samples Cancel(EchoCanceller* canceller, const std::vector<EchoCall>& calls, size_t flush_at) {
  EchoStreams streams{Played(), EchoOf(Played(), 20)};
  streams.mixed.back() = INT16_MIN;
  canceller->Reset();
  canceller->Run(calls, calls[0].room, &streams, flush_at);
  if (streams.output.size() != streams.mixed_consumed) std::abort();
  return streams.output;
}

}  // namespace

std::vector<Bytes> FuzzSeeds() {
  std::vector<Bytes> seeds = ReadFiles(VectorFolder("echo"), ".config");
  seeds.push_back(ExampleFile("echo.config"));
  for (size_t i = 0; i < seeds.size(); ++i) seeds[i].insert(seeds[i].begin(), i % 3);
  return seeds;
}

void FuzzOne(const Bytes& input) {
  if (input.empty()) return;
  const auto config = ReadEchoConfig(Bytes(input.begin() + 1, input.end()));
  if (!config.has_value()) return;
  EchoCanceller canceller(*config, kSampleRates[input[0] % std::size(kSampleRates)]);
  if (canceller.refused()) return;
  if (!canceller.ok()) std::abort();
  if (EchoCancellerOperations(canceller.data(), Played().size()) > kMaxOperationsPerRun) return;

  const std::vector<EchoCall> ragged = {{170, 230, 61}, {0, 9, 1}, {31, 0, 200}, {50, 50, 0}};
  if (Cancel(&canceller, ragged, SIZE_MAX) != Cancel(&canceller, {{4096, 4096, 4096}}, SIZE_MAX)) {
    std::abort();
  }
  Cancel(&canceller, ragged, 8 * input[0]);
}

}  // namespace test
