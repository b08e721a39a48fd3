// The input is a small network's record. A reset must bring back the same outputs.

#include <cstdlib>

#include "fuzz/fuzz_target.h"
#include "speech/dorix/nn/test_network.h"

namespace test {
namespace {

constexpr int kRuns = 12;
constexpr int32_t kWindowFrames = 5;

// Larger networks are legal, but would only slow the search down.
constexpr int64_t kMaxOperationsToRun = 1 << 18;

std::vector<std::optional<Samples>> Run(SmallNetwork& network) {
  std::vector<std::optional<Samples>> outputs(kRuns);
  for (int i = 0; i < kRuns; ++i) {
    outputs[i] = network.Forward(Noise(NnModelInputBufferSize(network.model()), INT16_MAX, i + 1));
  }
  return outputs;
}

}  // namespace

std::vector<Bytes> FuzzSeeds() { return ReadFiles(VectorFolder("small_network"), ".model"); }

void FuzzOne(const Bytes& input) {
  for (const uint32_t stacker_step : {1, 2}) {
    SmallNetwork network(input, stacker_step, kWindowFrames);
    if (network.state() == nullptr) continue;
    const dorix::NnModel* model = network.model();
    if (model->operations + NnModelInputBufferSize(model) > kMaxOperationsToRun) continue;
    const auto first = Run(network);
    NnStateReset(network.state());
    if (Run(network) != first) std::abort();
  }
}

}  // namespace test
