// One Compute of a network of one layer, for one frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "speech/qev/engines/net/inference.h"
#include "support/network_descriptions.h"
#include "support/sample_layers.h"

namespace {

using MakeLayer = std::function<test::SampleLayer(const test::SampleLayers&)>;

struct Workload {
  MakeLayer make_layer;
  qev::QuantizationType quantization;
  int32_t batches = 1;
  int32_t threads = 1;
};

// A network with its input in place.
class Subject {
 public:
  Subject(const Workload& workload, uint32_t layout) {
    const test::SampleLayer layer = workload.make_layer({workload.quantization, layout});
    if (test::LoadNetwork(layer.Network().Encode(), &model_) != qev::LOAD_OK) std::abort();
    network_ = qev::CreateInference(&model_, workload.batches, workload.threads, 1);
    for (int32_t batch = 0; batch < workload.batches; ++batch) {
      const std::vector<float> input = test::FloatNoise(layer.n_inputs, batch + 2);
      std::copy(input.begin(), input.end(), network_->GetInputBuffer(batch));
    }
  }

  void Compute() { network_->Compute(); }

  std::chrono::steady_clock::duration FastestOfAFew() {
    auto fastest = std::chrono::steady_clock::duration::max();
    for (int i = 0; i < 50; ++i) {
      const auto start = std::chrono::steady_clock::now();
      Compute();
      fastest = std::min(fastest, std::chrono::steady_clock::now() - start);
    }
    return fastest;
  }

 private:
  qev::NeuralNetworkConfig model_;
  std::unique_ptr<qev::Inference> network_;
};

// Times the slower of the two layouts of the weights, and says which that is.
void Compute(benchmark::State& state, const Workload& workload) {
  Subject by_rows(workload, 0);
  Subject by_columns(workload, 1);
  const bool rows_are_slower = by_rows.FastestOfAFew() > by_columns.FastestOfAFew();
  Subject& subject = rows_are_slower ? by_rows : by_columns;
  state.SetLabel(rows_are_slower ? "by rows" : "by columns");
  while (state.KeepRunning()) subject.Compute();
}

benchmark::internal::Benchmark* Add(const std::string& name, const Workload& workload) {
  return benchmark::RegisterBenchmark(("engine/" + name).c_str(), Compute, workload);
}

void AddInEachFormat(const std::string& kind, const std::string& size, const MakeLayer& make) {
  Add(kind + "_float_" + size, {make, qev::NO_QUANTIZATION});
  Add(kind + "_uint8_" + size, {make, qev::ASYMMETRIC_UINT8});
  Add(kind + "_int8_" + size, {make, qev::SYMMETRIC_INT8});
}

void AddAll() {
  const MakeLayer dnn_512 = [](const auto& make) { return make.Dnn(512, 512); };
  Add("dnn_float_128", {[](const auto& make) { return make.Dnn(128, 128); }, qev::NO_QUANTIZATION});
  AddInEachFormat("dnn", "512", dnn_512);
  AddInEachFormat("svdf", "128", [](const auto& make) { return make.Svdf(128, 128, 1, 16); });
  AddInEachFormat("lstm", "128", [](const auto& make) { return make.Lstm(128, 128, 128); });
  AddInEachFormat("convolution", "64",
                  [](const auto& make) { return make.Convolution(8, 64, 32, 4); });
  Add("batch_32_threads_1", {dnn_512, qev::NO_QUANTIZATION, 32, 1})->UseRealTime();
  Add("batch_32_threads_4", {dnn_512, qev::NO_QUANTIZATION, 32, 4})->UseRealTime();
}

[[maybe_unused]] const bool kAdded = (AddAll(), true);

}  // namespace
