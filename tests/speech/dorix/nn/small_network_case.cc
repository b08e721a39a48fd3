#include "speech/dorix/nn/small_network_case.h"

#include <gtest/gtest.h>

#include "speech/dorix/nn/test_network.h"
#include "support/transcript.h"

namespace test {

void RunSmallNetworkCase(const VectorCase& vector_case) {
  SmallNetwork network(vector_case.File("model"), vector_case.Int("stacker_step"),
                       vector_case.Int("window_frames"));
  ASSERT_EQ(network.state() == nullptr, vector_case.Refused());
  if (vector_case.Refused()) return;

  const auto info = [&](Step& step) {
    const dorix::NnModel* model = network.model();
    step.Print(NnModelInputBufferSize(model), NnModelOutputSize(model),
               NnModelFramesPerOutput(model));
  };
  const auto forward = [&](Step& step) {
    Samples input;
    while (step.HasArgument()) input.push_back(step.Argument<int16_t>());
    const std::optional<Samples> outputs = network.Forward(input);
    if (!outputs) return step.Print("null");
    step.Print();
    for (const int16_t output : *outputs) step.Append(output);
  };
  const auto reset = [&](Step&) { NnStateReset(network.state()); };
  ReplayTranscript(vector_case, {{"info", info}, {"forward", forward}, {"reset", reset}});
}

}  // namespace test
