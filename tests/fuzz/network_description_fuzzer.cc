// The input is a network description. Its last byte, which a description need not reach, also
// chooses the batches and frames, and whether a twin with more threads must give the same output.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "speech/qev/engines/net/inference.h"
#include "support/network_descriptions.h"
#include "support/sample_layers.h"

namespace test {
namespace {

using qev::Inference;
using qev::NeuralNetworkConfig;

// As inputs, embedding ids and (through their bits) sparse indices alike.
constexpr float kPlainValues[] = {0.5f, 2, -1, 0, 1, 1e-45f, 3, -0.25f, 4e-45f, 7, 0};
constexpr float kWildValues[] = {3e38f, -3e38f, std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(), 3e9f};

struct Shape {
  int batches;
  int frames;
};

template <size_t N>
void Fill(float* buffer, int64_t count, const float (&values)[N]) {
  for (int64_t i = 0; i < count; ++i) buffer[i] = values[i % N];
}

std::string LayerName(const qev::LayerConfig& layer) {
  if (layer.name_length <= 1) return "layer_" + std::to_string(layer.id);
  return {layer.name.data(), layer.name_length - size_t{1}};
}

// Computes the batches from `first_batch` on, and appends their outputs.
template <size_t N>
void Step(const NeuralNetworkConfig& model, Shape shape, int first_batch, const float (&values)[N],
          Inference& network, std::vector<float>* outputs) {
  network.ClearBatchInputs();
  for (int batch = first_batch; batch < shape.batches; ++batch) {
    Fill(network.GetInputBuffer(batch), shape.frames * model.n_inputs, values);
  }
  for (uint32_t i = 0; i < model.layers_size; ++i) {
    int32_t size = 0;
    float* const buffer = network.GetLayerBuffer(LayerName(*model.layers[i]).c_str(), &size);
    if (buffer != nullptr) Fill(buffer, size, values);
  }
  if (!network.Compute()) std::abort();
  for (int batch = first_batch; batch < shape.batches; ++batch) {
    const float* const output = network.GetOutputBuffer(batch);
    outputs->insert(outputs->end(), output, output + shape.frames * model.n_outputs);
  }
}

// Everything that the network puts out; nothing when it is refused.
std::vector<float> Run(const NeuralNetworkConfig& model, Shape shape, int threads) {
  const std::unique_ptr<Inference> network =
      qev::CreateInference(&model, shape.batches, threads, shape.frames);
  std::vector<float> outputs;
  if (network == nullptr) return outputs;
  const int last_batch = shape.batches - 1;
  Step(model, shape, 0, kPlainValues, *network, &outputs);
  Step(model, shape, last_batch, kWildValues, *network, &outputs);
  network->ResetBatchState(last_batch);
  Step(model, shape, 0, kPlainValues, *network, &outputs);
  network->ResetState();
  if (network->SetNumFrames(shape.frames + 1, /*reset_state=*/false)) ++shape.frames;
  Step(model, shape, 0, kPlainValues, *network, &outputs);
  return outputs;
}

bool SameValue(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

std::vector<Bytes> FuzzSeeds() {
  std::vector<Bytes> seeds = ReadFiles(SourcePath("tests/vectors/engine"), ".net");
  // A size of 0 frees the others from their matrices, but mutation would hardly find it.
  for (const auto type : {qev::NO_QUANTIZATION, qev::ASYMMETRIC_UINT8, qev::SYMMETRIC_INT8}) {
    for (const SampleLayer& layer : EveryZeroSize({type, /*layout=*/1})) {
      seeds.push_back(layer.Network().Encode());
    }
  }
  for (size_t i = 0; i < seeds.size(); ++i) seeds[i].push_back(i);
  return seeds;
}

void FuzzOne(const Bytes& input) {
  NeuralNetworkConfig model;
  if (input.empty() || LoadNetwork(input, &model) != qev::LOAD_OK) return;
  const uint8_t choice = input.back();
  const Shape shape = {1 + choice % 3, 1 + choice / 3 % 2};
  const std::vector<float> outputs = Run(model, shape, /*threads=*/1);
  if (choice / 6 % 4 != 0) return;

  // More threads take more memory, so the twin may be refused something that the first was not.
  const std::vector<float> twin = Run(model, shape, /*threads=*/3);
  if (twin.size() != outputs.size()) return;
  if (!std::equal(outputs.begin(), outputs.end(), twin.begin(), SameValue)) std::abort();
}

}  // namespace test
