// One Compute of a network of one layer, for one frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "speech/qev/engines/net/inference.h"
#include "support/network_descriptions.h"
#include "support/sample_layers.h"

namespace {

// Times single Compute calls on small generated networks, one registered benchmark per mix of
// layer kind, quantization, batches, threads and value scale. A Workload holds that mix, and the
// macro below fills it by position, so the order of its fields is part of every registration. For
// each Workload the timing function builds two Subjects, one per weight layout, probes both, and
// runs the benchmark loop on the slower. Building and probing happen before the loop, so they stay
// out of the reported time.
struct Workload {
  test::SampleLayer (*make_layer)(const test::SampleLayers&);
  qev::QuantizationType quantization;
  int32_t batches = 1;
  int32_t threads = 1;
  float weight_scale = 1;  // Of float weights.
  float state_scale = 0;   // Of a state put back before each Compute, if not 0.
};

// A network with its input in place.
class Subject {
 public:
  Subject(const Workload& workload, uint32_t layout) {
    const test::SampleLayer layer = workload.make_layer(
        {workload.quantization, layout, qev::RECTIFIED_LINEAR, workload.weight_scale});
    if (test::LoadNetwork(layer.Network().Encode(), &model_) != qev::LOAD_OK) std::abort();
    network_ = qev::CreateInference(&model_, workload.batches, workload.threads, 1);
    for (int32_t batch = 0; batch < workload.batches; ++batch) {
      const std::vector<float> input = test::FloatNoise(layer.n_inputs, batch + 2);
      std::copy(input.begin(), input.end(), network_->GetInputBuffer(batch));
    }
    // With a scale of 0, state_ stays null and saved_state_ empty, so the copy in Compute moves
    // nothing and whatever state the network keeps carries over from call to call.
    if (workload.state_scale != 0) {
      int32_t bytes = 0;
      state_ = reinterpret_cast<float*>(network_->GetState(&bytes));
      // GetState reports bytes, so 2048 of them make 512 floats. Reading the state as floats suits
      // the workloads that set a scale, which are all kFloat.
      saved_state_ = test::FloatNoise(bytes / sizeof(float), 9);
      for (float& value : saved_state_) value *= workload.state_scale;
    }
  }

  void Compute() {
    // Inside the timed part: without it, a subnormal state would last only until Compute first
    // overwrote it. The rows with a state scale of 1 pay for the same copy, which keeps the two
    // kinds comparable.
    std::copy(saved_state_.begin(), saved_state_.end(), state_);
    network_->Compute();
  }

  std::chrono::steady_clock::duration FastestOfAFew() {
    auto fastest = std::chrono::steady_clock::duration::max();
    // The minimum drops passes that were interrupted or ran on cold caches.
    for (int i = 0; i < 50; ++i) {
      const auto start = std::chrono::steady_clock::now();
      Compute();
      fastest = std::min(fastest, std::chrono::steady_clock::now() - start);
    }
    return fastest;
  }

 private:
  // Declared before network_, so that it is destroyed after the network created from its address.
  qev::NeuralNetworkConfig model_;
  std::unique_ptr<qev::Inference> network_;
  float* state_ = nullptr;
  std::vector<float> saved_state_;
};

// Times the slower of the two layouts of the weights, and says which that is.
void Compute(benchmark::State& state, const Workload& workload) {
  Subject by_rows(workload, 0);
  Subject by_columns(workload, 1);
  // At 12 us by rows and 10 us by columns, the rows are measured; a tie goes to the columns. The
  // library may call this function several times, and each call chooses anew.
  const bool rows_are_slower = by_rows.FastestOfAFew() > by_columns.FastestOfAFew();
  Subject& subject = rows_are_slower ? by_rows : by_columns;
  state.SetLabel(rows_are_slower ? "by rows" : "by columns");
  while (state.KeepRunning()) subject.Compute();
}

test::SampleLayer Dnn128(const test::SampleLayers& make) { return make.Dnn(128, 128); }
test::SampleLayer Dnn512(const test::SampleLayers& make) { return make.Dnn(512, 512); }
test::SampleLayer Svdf(const test::SampleLayers& make) { return make.Svdf(128, 128, 1, 16); }
test::SampleLayer Lstm(const test::SampleLayers& make) { return make.Lstm(128, 128, 128); }
test::SampleLayer Recurrent(const test::SampleLayers& make) { return make.Recurrent(512, 512); }
test::SampleLayer Convolution(const test::SampleLayers& make) {
  return make.Convolution(8, 64, 32, 4);
}

constexpr auto kFloat = qev::NO_QUANTIZATION;
constexpr auto kUint8 = qev::ASYMMETRIC_UINT8;
constexpr auto kInt8 = qev::SYMMETRIC_INT8;

// Ends without a semicolon, so that a registration can chain further settings.
#define ENGINE_BENCHMARK(name, ...) \
  BENCHMARK_CAPTURE(Compute, name, Workload{__VA_ARGS__})->Name("engine/" #name)

ENGINE_BENCHMARK(dnn_float_128, Dnn128, kFloat);
ENGINE_BENCHMARK(dnn_float_512, Dnn512, kFloat);
ENGINE_BENCHMARK(dnn_uint8_512, Dnn512, kUint8);
ENGINE_BENCHMARK(dnn_int8_512, Dnn512, kInt8);
ENGINE_BENCHMARK(svdf_float_128, Svdf, kFloat);
ENGINE_BENCHMARK(svdf_uint8_128, Svdf, kUint8);
ENGINE_BENCHMARK(svdf_int8_128, Svdf, kInt8);
ENGINE_BENCHMARK(lstm_float_128, Lstm, kFloat);
ENGINE_BENCHMARK(lstm_uint8_128, Lstm, kUint8);
ENGINE_BENCHMARK(lstm_int8_128, Lstm, kInt8);
ENGINE_BENCHMARK(convolution_float_64, Convolution, kFloat);
ENGINE_BENCHMARK(convolution_uint8_64, Convolution, kUint8);
ENGINE_BENCHMARK(convolution_int8_64, Convolution, kInt8);
// Wall time, since the default CPU time of the main thread would leave out work done on other
// threads.
ENGINE_BENCHMARK(batch_32_threads_1, Dnn512, kFloat, 32, 1)->UseRealTime();
ENGINE_BENCHMARK(batch_32_threads_4, Dnn512, kFloat, 32, 4)->UseRealTime();

// Float values that a file steers subnormal, which some processors take a slow path for, beside
// the same networks with ordinary values: weights, and a state that has decayed, as each Compute
// finds it again.
constexpr float kSubnormal = 1e-39F;
ENGINE_BENCHMARK(dnn_float_512_subnormal_weights, Dnn512, kFloat, 1, 1, kSubnormal);
ENGINE_BENCHMARK(lstm_float_128_subnormal_weights, Lstm, kFloat, 1, 1, kSubnormal);
// The four numbers are batches, threads, weight scale and state scale.
ENGINE_BENCHMARK(recurrent_float_512_state, Recurrent, kFloat, 1, 1, 1, 1);
ENGINE_BENCHMARK(recurrent_float_512_subnormal_state, Recurrent, kFloat, 1, 1, 1, kSubnormal);
ENGINE_BENCHMARK(lstm_float_128_state, Lstm, kFloat, 1, 1, 1, 1);
ENGINE_BENCHMARK(lstm_float_128_subnormal_state, Lstm, kFloat, 1, 1, 1, kSubnormal);

}  // namespace
