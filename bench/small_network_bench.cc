// Endpointers whose small network is as large as the limits let one native layer kind be, each
// run at its worst. The streaming convolution only runs in a recognizer (hotword.cc).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "endpointer_at_limit.h"
#include "support/small_networks.h"

namespace {

using bench::endpointer::Largest;
using bench::endpointer::Run;
using bench::endpointer::Shape;
using test::NnLayerRecord;
using test::NnModelRecord;
using test::NnSumLayerRecord;
using test::RecordBuilder;
using test::WithPatches;

// The values of the default shape's window, and the outputs of the layer that sums them.
constexpr uint32_t kWindow = 32;
constexpr uint32_t kSummed = 8;

// Small weights that differ from one to the next, so that the sums and the outputs do too.
std::vector<int8_t> Varied(size_t count) {
  std::vector<int8_t> weights(count);
  uint32_t seed = 1;
  for (int8_t& weight : weights) {
    seed = seed * 1664525 + 1013904223;
    weight = static_cast<int8_t>((seed >> 24) % 17) - 8;
  }
  return weights;
}

// A layer that reads `num_inputs` and has no arrays, for the kinds that need none.
RecordBuilder Weightless(uint32_t num_inputs, uint32_t num_outputs) {
  return NnLayerRecord(num_inputs, {}, {}).U32(5, num_outputs);
}

// Frames of a millisecond, each of which runs the network: the most runs that a second holds.
Shape EveryMillisecond(const RecordBuilder& network) {
  Shape shape;
  shape.frame_step_ms = 1;
  shape.frame_size_ms = 2;
  shape.network = network;
  return shape;
}

// `first` reads the window, and its `outputs` are summed into one.
RecordBuilder AfterWindow(const RecordBuilder& first, uint32_t outputs) {
  return NnModelRecord({first, NnSumLayerRecord(outputs, 1)});
}

// `hidden` reads a stack of the window's sums, and its `outputs` are summed into one.
RecordBuilder AfterSums(RecordBuilder hidden, uint32_t outputs) {
  return NnModelRecord(
      {NnSumLayerRecord(kWindow, kSummed), hidden.U32(17, 1), NnSumLayerRecord(outputs, 1)});
}

// Patches of 4 or 8 values with one filter each, the least work for each patch that it visits.
constexpr dorix::PatchGeometry kFirstPatch = {1, 4, 1, 4};
constexpr dorix::PatchGeometry kHiddenPatch = {1, 8, 1, 8};

RecordBuilder Patches(dorix::NnLayerKind kind, const dorix::PatchGeometry& patch, uint32_t patches,
                      uint32_t stride, uint32_t rows) {
  const uint32_t area = patch.patch_frames * patch.patch_width;
  const RecordBuilder layer = NnLayerRecord(
      patches * stride, std::vector<int8_t>(rows * area + kSummed, 1), std::vector<int32_t>(rows));
  return WithPatches(RecordBuilder(layer).U32(5, patches).U32(6, area), kind, patch, 1);
}

// A locally connected layer that reads the window, or a stack of its sums.
void LocallyConnected(benchmark::State& state, bool first) {
  Run(state, Largest(1, 1 << 16, [&](int64_t patches) {
        const auto count = static_cast<uint32_t>(patches);
        const RecordBuilder layer =
            Patches(dorix::kNnLayerLocallyConnected, first ? kFirstPatch : kHiddenPatch, count,
                    first ? 8 : 16, count);
        return EveryMillisecond(first ? AfterWindow(layer, count) : AfterSums(layer, count));
      }));
}
BENCHMARK_CAPTURE(LocallyConnected, first, true)
    ->Name("limit/small_network_local_first")
    ->Iterations(3);
BENCHMARK_CAPTURE(LocallyConnected, hidden, false)
    ->Name("limit/small_network_local_hidden")
    ->Iterations(3);

void Convolution(benchmark::State& state) {
  Run(state, Largest(1, 1 << 16, [](int64_t patches) {
        const auto count = static_cast<uint32_t>(patches);
        return EveryMillisecond(
            AfterWindow(Patches(dorix::kNnLayerConvolution, kFirstPatch, count, 8, 1), count));
      }));
}
BENCHMARK(Convolution)->Name("limit/small_network_convolution")->Iterations(3);

// Every window of the widest patch over the same rows of one channel.
void MaxPooling(benchmark::State& state) {
  Run(state, Largest(1, 1 << 16, [](int64_t patches) {
        Shape shape;
        const auto count = static_cast<uint32_t>(patches);
        const RecordBuilder pooling =
            WithPatches(Weightless(255, count), dorix::kNnLayerMaxPooling, {1, 255, 1, 0}, 1);
        shape.network = AfterSums(pooling, count);
        return shape;
      }));
}
BENCHMARK(MaxPooling)->Name("limit/small_network_pooling")->Iterations(3);

// Many taps of many outputs, in frames of 100 ms. A single output, or a few more than the groups of
// 8 take, puts each tap through the slower path of the columns left over.
RecordBuilder Depthwise(uint32_t taps, uint32_t outputs) {
  const size_t weights = size_t{taps} * outputs;
  return NnLayerRecord(taps * outputs, std::vector<int8_t>(weights, 1),
                       std::vector<int32_t>(outputs))
      .U32(6, taps)
      .U8(14, dorix::kNnLayerDepthwise);
}

void DepthwiseLayer(benchmark::State& state, bool first, uint32_t outputs) {
  Run(state, Largest(1, (int64_t{1} << 26) / outputs, [&](int64_t taps) {
        Shape shape;
        shape.frame_step_ms = shape.frame_size_ms = 100;
        const RecordBuilder layer = Depthwise(static_cast<uint32_t>(taps), outputs);
        shape.network = first ? AfterWindow(layer, outputs) : AfterSums(layer, outputs);
        return shape;
      }));
}
BENCHMARK_CAPTURE(DepthwiseLayer, first, true, 4096)
    ->Name("limit/small_network_depthwise_first")
    ->Iterations(3);
BENCHMARK_CAPTURE(DepthwiseLayer, hidden, false, 4096)
    ->Name("limit/small_network_depthwise_hidden")
    ->Iterations(3);
BENCHMARK_CAPTURE(DepthwiseLayer, narrow, false, 1)
    ->Name("limit/small_network_depthwise_narrow")
    ->Iterations(3);
BENCHMARK_CAPTURE(DepthwiseLayer, ragged, true, 71)
    ->Name("limit/small_network_depthwise_ragged")
    ->Iterations(3);

// A dense first layer over the window of as many outputs as load, each with weights of its own, in
// steps of `step_ms`: of a millisecond, the most runs that a second holds, or of 250, in which the
// most weights that a run may read stream in from memory.
void LargestWeights(benchmark::State& state, uint32_t step_ms) {
  Run(state, Largest(1, kMaxOperationsPerFrame / kWindow, [&](int64_t outputs) {
        Shape shape;
        shape.frame_step_ms = shape.frame_size_ms = step_ms;
        const auto count = static_cast<uint32_t>(outputs);
        const RecordBuilder first = NnLayerRecord(kWindow, Varied(size_t{kWindow} * count + 8),
                                                  std::vector<int32_t>(count));
        shape.network = AfterWindow(first, count);
        return shape;
      }));
}
BENCHMARK_CAPTURE(LargestWeights, fastest, 1)
    ->Name("limit/small_network_largest_weights")
    ->Iterations(3);
BENCHMARK_CAPTURE(LargestWeights, streamed, 250)
    ->Name("limit/small_network_largest_weights_streamed")
    ->Iterations(3);

// As many of the smallest layers of `kind` in a row as load, after a sum of the window, in frames
// of a millisecond: each layer is nearly all the cost of visiting it.
void TinyLayers(benchmark::State& state, dorix::NnLayerKind kind) {
  Run(state, Largest(1, 1 << 16, [&](int64_t layers) {
        std::vector<RecordBuilder> chain = {NnSumLayerRecord(kWindow, 1)};
        chain.insert(chain.end(), static_cast<size_t>(layers), test::NnTinyLayerRecord(kind));
        chain.push_back(NnSumLayerRecord(1, 1));
        return EveryMillisecond(NnModelRecord(chain));
      }));
}
BENCHMARK_CAPTURE(TinyLayers, dense, dorix::kNnLayerFullyConnected)
    ->Name("limit/small_network_tiny_dense_layers")
    ->Iterations(3);
BENCHMARK_CAPTURE(TinyLayers, local, dorix::kNnLayerLocallyConnected)
    ->Name("limit/small_network_tiny_local_layers")
    ->Iterations(3);
BENCHMARK_CAPTURE(TinyLayers, pooling, dorix::kNnLayerMaxPooling)
    ->Name("limit/small_network_tiny_pooling_layers")
    ->Iterations(3);
BENCHMARK_CAPTURE(TinyLayers, depthwise, dorix::kNnLayerDepthwise)
    ->Name("limit/small_network_tiny_depthwise_layers")
    ->Iterations(3);

// A last layer of many outputs whose sums differ, so that the activation takes all its paths. In a
// float softmax, every output but the first lies some 90 below it, where its exponential is
// subnormal and takes the slow path of the sums and divisions that follow.
constexpr int32_t kFaint = -90 * 1024;
void Activation(benchmark::State& state, dorix::NnOutputActivation activation) {
  Run(state, Largest(1, 1 << 21, [&](int64_t outputs) {
        Shape shape;
        const auto count = static_cast<uint32_t>(outputs);
        const RecordBuilder first =
            NnLayerRecord(kWindow, Varied(kWindow * kSummed), std::vector<int32_t>(kSummed));
        std::vector<int32_t> biases(count, activation == dorix::kNnOutputFloatSoftmax ? kFaint : 0);
        biases[0] = 0;
        const RecordBuilder last =
            NnLayerRecord(kSummed, Varied(kSummed * count), biases).U32(3, 1024);
        shape.network = NnModelRecord({first, last}).U32(9, activation);
        return shape;
      }));
}
BENCHMARK_CAPTURE(Activation, float_softmax, dorix::kNnOutputFloatSoftmax)
    ->Name("limit/small_network_float_softmax")
    ->Iterations(3);
BENCHMARK_CAPTURE(Activation, fixed_softmax, dorix::kNnOutputFixedSoftmax)
    ->Name("limit/small_network_fixed_softmax")
    ->Iterations(3);
BENCHMARK_CAPTURE(Activation, divide, dorix::kNnOutputDivide)
    ->Name("limit/small_network_divide")
    ->Iterations(3);
BENCHMARK_CAPTURE(Activation, sigmoid, dorix::kNnOutputFixedSigmoid)
    ->Name("limit/small_network_sigmoid")
    ->Iterations(3);
BENCHMARK_CAPTURE(Activation, copy, dorix::kNnOutputCopy)
    ->Name("limit/small_network_copy")
    ->Iterations(3);

// Rows a cache line apart, of which each output reads one group.
void RowsApart(benchmark::State& state) {
  Run(state, Largest(1, 1 << 21, [&](int64_t outputs) {
        Shape shape;
        const auto count = static_cast<uint32_t>(outputs);
        const RecordBuilder last =
            NnLayerRecord(kSummed, std::vector<int8_t>(64 * count), std::vector<int32_t>(count))
                .U32(6, 64);
        shape.network = NnModelRecord({NnSumLayerRecord(kWindow, kSummed), last});
        return shape;
      }));
}
BENCHMARK(RowsApart)->Name("limit/small_network_rows_apart")->Iterations(3);

// Rows of four weights that lie `row_bytes` apart, so that each is a miss of every cache and, a
// page or more apart, of the page tables too, and 32 KiB apart of the lines of the page tables.
// Steps of `step_ms` let the rows take more memory than the caches hold; each row counts more than
// 128.
void RowsFarApart(benchmark::State& state, uint32_t row_bytes, uint32_t step_ms) {
  constexpr uint32_t kInputs = 4;
  const int64_t runs = 1000 / step_ms;
  Run(state, Largest(1, kMaxOperationsPerSecond / runs / 128, [&](int64_t outputs) {
        Shape shape;
        shape.frame_step_ms = step_ms;
        shape.frame_size_ms = 2 * step_ms;
        shape.channels = kInputs;
        const auto count = static_cast<uint32_t>(outputs);
        shape.network = NnModelRecord(
            {test::NnRowsApartRecord(kInputs, count, row_bytes), NnSumLayerRecord(count, 1)});
        return shape;
      }));
}
// Each spacing with steps long enough that its largest file passes the caches.
[[maybe_unused]] const bool kRowsFarApart = [] {
  const struct {
    const char* name;
    uint32_t row_bytes;
    uint32_t step_ms;
  } spacings[] = {{"512_apart", 512, 20}, {"4k_apart", 4096, 20},   {"just_off_a_page", 4160, 4},
                  {"8k_apart", 8192, 10}, {"16k_apart", 16384, 10}, {"32k_apart", 32768, 10}};
  for (const auto& spacing : spacings) {
    const std::string name = std::string("limit/small_network_rows_") + spacing.name;
    // The library keeps each row that it is given until the process ends.
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
    benchmark::RegisterBenchmark(name.c_str(), RowsFarApart, spacing.row_bytes, spacing.step_ms)
        ->Iterations(3);
  }
  return true;
}();

}  // namespace
