// Sound layer records of any size, with noise for weights. Each has one input, connection id 0.

#pragma once

#include <cstdint>
#include <vector>

#include "speech/qev/neural_network_config.h"
#include "support/record_builder.h"

namespace test {

// Uniform within +-1.
std::vector<float> FloatNoise(size_t count, uint32_t seed = 1);

struct SampleLayer {
  // As a whole network.
  RecordBuilder Network() const;

  qev::LayerConfigType type;
  int32_t n_inputs;
  int32_t n_outputs;
  RecordBuilder config;
};

// Makes layers whose matrices are all of one format. NO_QUANTIZATION stands for floats.
struct SampleLayers {
  RecordBuilder Matrix(int64_t size) const;

  SampleLayer Dnn(int32_t n_inputs, int32_t n_outputs) const;
  SampleLayer DnnWithAuxInput(int32_t n_inputs, int32_t n_outputs, int32_t n_auxiliary) const;
  SampleLayer Recurrent(int32_t n_inputs, int32_t n_outputs) const;
  SampleLayer Embedding(int32_t n_ids, int32_t n_outputs, int32_t table_rows) const;
  SampleLayer SparseOutput(int32_t n_inputs, int32_t n_outputs, int32_t dense_outputs) const;
  SampleLayer Svdf(int32_t n_inputs, int32_t n_outputs, int32_t rank, int32_t memory_size) const;
  SampleLayer Lstm(int32_t n_inputs, int32_t n_outputs, int32_t n_cells) const;  // Projected.
  // With coupled input and forget gates, and no projection.
  SampleLayer CoupledLstm(int32_t n_inputs, int32_t n_cells) const;
  // With all four gates, and no projection.
  SampleLayer PlainLstm(int32_t n_inputs, int32_t n_cells) const;
  SampleLayer Convolution(int32_t length, int32_t n_filters, int32_t positions,
                          int32_t pooling) const;

  // A whole network of version 1, which the loader upgrades: one LSTM with all four gates and
  // their peepholes, without a projection.
  RecordBuilder Version1Lstm(int32_t n_inputs, int32_t n_cells) const;

  qev::StorageType weight_type() const {
    return quantization == qev::NO_QUANTIZATION ? qev::TYPE_FLOAT : qev::TYPE_UINT8;
  }

  qev::QuantizationType quantization = qev::NO_QUANTIZATION;
  uint32_t layout = 0;
  // Of the kinds that have one; the recurrent layer takes only the first two.
  qev::ActivationFunctionType activation = qev::RECTIFIED_LINEAR;
  float float_scale = 1;  // Of float weights: a tiny one makes them subnormal.

 private:
  SampleLayer LstmOf(int32_t n_inputs, int32_t n_outputs, int32_t n_cells, bool coupled,
                     bool projected) const;
};

// Layers each of which feeds the next, whose widths must agree.
RecordBuilder Stack(const std::vector<SampleLayer>& layers);

// `length` copies of a layer whose output is as wide as its input, each feeding the next.
RecordBuilder Chain(const SampleLayer& layer, int32_t length);

// The same chain, up to 65,536 long, with its records stored in an order of `seed` that has nothing
// to do with the order in which they run.
RecordBuilder ScatteredChain(const SampleLayer& layer, int32_t length, uint32_t seed = 1);

struct NamedLayer {
  const char* name;
  SampleLayer layer;
};

// The tiniest layer of each kind, and of each form of the LSTM, one value wide, whose activation is
// the dearest that never gives exactly 0, so that no product is skipped for an input of zeros. An
// embedding selects one of its table's 64 rows, as the rectified outputs of another one do.
std::vector<NamedLayer> TiniestOfEachKind(SampleLayers make);

// Networks of the sizes that run on devices, on a window of `inputs` features of one frame.
struct NamedNetwork {
  const char* name;
  int32_t inputs;
  RecordBuilder network;
};
std::vector<NamedNetwork> OrdinaryNetworks();

// Each kind with each of its sizes 0 in turn, where that can run.
std::vector<SampleLayer> EveryZeroSize(const SampleLayers& make);

}  // namespace test
