/*
 * Builds layer configs whose array lengths follow from the sizes asked for, fills them with noise,
 * and links them into networks. The methods for each kind of layer take their matrices from
 * Matrix, which chooses between floats and bytes, so the same code serves both formats. Stack and
 * the chains pass each layer through Link, which adds its id, mode and successor. Version1Lstm
 * stands apart, storing its weights directly in the layer's config.
 */
#include "support/sample_layers.h"

#include <algorithm>
#include <numeric>
#include <random>

#include "support/network_descriptions.h"

namespace test {
namespace {

// The count is followed by the ids, in every record.
void AddConnection(uint8_t count_id, RecordBuilder* record) {
  record->I16(count_id, 1).Array<int16_t>(count_id + 1, {0}, kStreamAlignment);
}

// The matrices are followed by the two ends of a range that no layer uses.
void AddMatrices(uint8_t id, const RecordBuilder& matrix, RecordBuilder* record) {
  record->Records(id, {matrix});
  // From id 83, the matrix takes 83 and the ends of the range 84 and 85, so the LSTM's next gate
  // can start at 86.
  for (const int end : {1, 2}) record->Array<float>(id + end, {0}, kStreamAlignment);
}

}  // namespace

std::vector<float> FloatNoise(size_t count, uint32_t seed) {
  std::vector<float> values;
  for (const int16_t sample : Noise(count, 30000, seed)) values.push_back(sample / 30000.0f);
  return values;
}

RecordBuilder SampleLayer::Network() const {
  return OneLayerNetwork(n_inputs, n_outputs, type, config);
}

RecordBuilder SampleLayers::Matrix(int64_t size) const {
  if (weight_type() == qev::TYPE_FLOAT) {
    std::vector<float> values = FloatNoise(size);
    // Only weights are scaled; the biases come straight from FloatNoise and keep their size.
    for (float& value : values) value *= float_scale;
    return FloatMatrix(values, layout);
  }
  const Samples noise = Noise(size, 30000);
  // Each sample keeps just its low 8 bits, so 300 becomes 44 and -1 becomes 255.
  return ByteMatrix(Bytes(noise.begin(), noise.end()), -1, 1, quantization, layout);
}

SampleLayer SampleLayers::Dnn(int32_t n_inputs, int32_t n_outputs) const {
  RecordBuilder record =
      DnnRecord(n_inputs, FloatNoise(n_outputs), Matrix(n_inputs * n_outputs), weight_type());
  return {qev::DNN, n_inputs, n_outputs, record.U32(3, activation)};
}

SampleLayer SampleLayers::DnnWithAuxInput(int32_t n_inputs, int32_t n_outputs,
                                          int32_t n_auxiliary) const {
  RecordBuilder record;
  record.U16(4, qev::kLayerVersion).U32(5, weight_type()).I32(2, n_outputs).I32(3, n_auxiliary);
  // The auxiliary input has a matrix of its own beside the complete inner layer: 3 auxiliary
  // values and 5 outputs add 15 weights. The n_inputs returned below leaves the auxiliary values
  // out.
  record.Record(1, Dnn(n_inputs, n_outputs).config).Record(6, Matrix(n_auxiliary * n_outputs));
  return {qev::DNN_WITH_AUX_INPUT, n_inputs, n_outputs, record};
}

SampleLayer SampleLayers::Recurrent(int32_t n_inputs, int32_t n_outputs) const {
  RecordBuilder record;
  record.U16(23, qev::kLayerVersion).U32(9, weight_type()).I32(1, n_inputs).I32(2, n_outputs);
  record.U32(3, activation);
  record.Array(5, FloatNoise(n_outputs), kStreamAlignment).Records(6, {}).Records(8, {});
  AddConnection(18, &record);
  AddMatrices(20, Matrix(n_inputs * n_outputs), &record);
  // The previous outputs come back as input, so this matrix is square, while the one before it
  // depends on n_inputs: 40 inputs and 8 outputs give 320 and 64 weights.
  return {qev::RECURRENT, n_inputs, n_outputs, record.Record(24, Matrix(n_outputs * n_outputs))};
}

SampleLayer SampleLayers::Embedding(int32_t n_ids, int32_t n_outputs, int32_t table_rows) const {
  // The table is a dense layer with one input for each row, while the embedding itself takes n_ids
  // values. One id over 64 rows gives an n_inputs of 1 and 64 weights for each output.
  return {qev::EMBEDDING, n_ids, n_outputs,
          RecordBuilder().Record(1, Dnn(table_rows, n_outputs).config).I32(2, n_ids)};
}

SampleLayer SampleLayers::SparseOutput(int32_t n_inputs, int32_t n_outputs,
                                       int32_t dense_outputs) const {
  return {qev::SPARSE_OUTPUT_DNN, n_inputs, n_outputs,
          RecordBuilder().Record(1, Dnn(n_inputs, dense_outputs).config).I32(2, n_outputs)};
}

SampleLayer SampleLayers::Svdf(int32_t n_inputs, int32_t n_outputs, int32_t rank,
                               int32_t memory_size) const {
  RecordBuilder record;
  record.U16(3, qev::kLayerVersion).U32(10, weight_type()).I32(1, n_inputs).I32(2, n_outputs);
  record.U32(4, activation)
      .I32(5, rank)
      .I32(6, memory_size)
      .Array(7, FloatNoise(n_outputs), kStreamAlignment);
  AddConnection(8, &record);
  // Each output has `rank` filters, over the inputs and over the memory. With 8 inputs, 4 outputs,
  // rank 2 and a memory of 10, the matrices hold 64 and 80 weights, beside only 4 biases.
  record.Records(11, {Matrix(n_outputs * rank * n_inputs)});
  return {qev::SVDF, n_inputs, n_outputs,
          record.Record(12, Matrix(n_outputs * rank * memory_size))};
}

SampleLayer SampleLayers::Lstm(int32_t n_inputs, int32_t n_outputs, int32_t n_cells) const {
  return LstmOf(n_inputs, n_outputs, n_cells, /*coupled=*/false, /*projected=*/true);
}

SampleLayer SampleLayers::CoupledLstm(int32_t n_inputs, int32_t n_cells) const {
  return LstmOf(n_inputs, n_cells, n_cells, /*coupled=*/true, /*projected=*/false);
}

SampleLayer SampleLayers::PlainLstm(int32_t n_inputs, int32_t n_cells) const {
  return LstmOf(n_inputs, n_cells, n_cells, /*coupled=*/false, /*projected=*/false);
}

SampleLayer SampleLayers::LstmOf(int32_t n_inputs, int32_t n_outputs, int32_t n_cells, bool coupled,
                                 bool projected) const {
  // Coupling must come first, since it decides how many gates the other fields describe; the
  // forget gate is then left out.
  RecordBuilder record;
  if (coupled) record.U8(104, true);
  record.U16(95, qev::kLayerVersion).U32(20, weight_type()).I32(1, n_inputs).I32(2, n_outputs);
  // There is one bias for each gate and cell: 256 cells take 1024 values, or 768 when coupled.
  record.I32(3, n_cells)
      .U8(5, projected)
      .Array(9, FloatNoise((coupled ? 3 : 4) * n_cells), kStreamAlignment);
  record.Array(10, FloatNoise(n_outputs), kStreamAlignment);
  AddConnection(81, &record);
  for (const uint8_t id : {83, 86, 89, 92}) {
    // Id 86 belongs to the forget gate, as do 97 and 102 below. Coupled records leave out all
    // three, in step with the bias count above.
    if (!coupled || id != 86) AddMatrices(id, Matrix(n_cells * n_inputs), &record);
  }
  for (const uint8_t id : {96, 97, 98, 99}) {
    // These weights act on the previous output, not on the cells, so a projection to fewer outputs
    // shrinks them as well.
    if (!coupled || id != 97) record.Record(id, Matrix(n_cells * n_outputs));
  }
  if (projected) record.Record(100, Matrix(n_cells * n_outputs));
  for (const uint8_t id : {101, 102, 103}) {
    if (!coupled || id != 102) record.Record(id, Matrix(n_cells));
  }
  return {qev::LSTM, n_inputs, n_outputs, record};
}

SampleLayer SampleLayers::Convolution(int32_t length, int32_t n_filters, int32_t positions,
                                      int32_t pooling) const {
  // The filter moves one input at a time, so the last of 33 positions of a filter 8 long ends at
  // input 40.
  const int32_t n_inputs = positions + length - 1;
  // Whole division drops positions that don't fill a pool: 7 positions pooled by 2 with 5 filters
  // give 3 * 5 = 15 outputs. `pooling` must not be 0.
  const int32_t n_outputs = positions / pooling * n_filters;
  RecordBuilder record;
  record.U16(17, qev::kLayerVersion).U32(10, weight_type()).I32(1, n_inputs).I32(2, n_outputs);
  record.U32(19, activation).I32(3, length).I32(4, n_filters).I32(5, positions).I32(6, pooling);
  record.Array(8, FloatNoise(n_filters), kStreamAlignment);
  AddConnection(15, &record);
  return {qev::CONVOLUTION, n_inputs, n_outputs, record.Record(18, Matrix(length * n_filters))};
}

RecordBuilder SampleLayers::Version1Lstm(int32_t n_inputs, int32_t n_cells) const {
  RecordBuilder record;
  record.U32(20, weight_type()).I32(1, n_inputs).I32(2, n_cells).I32(3, n_cells);
  record.Array(9, FloatNoise(4 * n_cells), kStreamAlignment);
  record.Array(10, FloatNoise(n_cells), kStreamAlignment);
  // The ids of the float weights, the bytes and their range, of each gate in turn: on the input,
  // on the last output, and on the cell state.
  constexpr uint8_t kInputIds[][3] = {{6, 14, 21}, {33, 34, 35}, {37, 38, 39}, {41, 42, 43}};
  constexpr uint8_t kRecurrentIds[][3] = {{7, 15, 23}, {45, 46, 47}, {49, 50, 51}, {53, 54, 55}};
  constexpr uint8_t kPeepholeIds[][3] = {{11, 17, 27}, {12, 18, 29}, {13, 19, 31}};
  const auto add = [&](const uint8_t(&ids)[3], int64_t size) {
    // Floats fill one field. Bytes fill another and add the two ends of their range, the second at
    // the next id, such as 21 and 22 for the first input weights.
    if (weight_type() == qev::TYPE_FLOAT) {
      record.Array(ids[0], FloatNoise(size), kStreamAlignment);
    } else {
      const Samples noise = Noise(size, 30000);
      record.Array(ids[1], Bytes(noise.begin(), noise.end()), kStreamAlignment);
      record.F32(ids[2], -1).F32(ids[2] + 1, 1);
    }
  };
  for (const auto& ids : kInputIds) add(ids, int64_t{n_cells} * n_inputs);
  for (const auto& ids : kRecurrentIds) add(ids, int64_t{n_cells} * n_cells);
  for (const auto& ids : kPeepholeIds) add(ids, n_cells);
  const RecordBuilder layer = LayerRecord(qev::LSTM, record);
  return NetworkRecord(n_inputs, n_cells, {layer}, /*version=*/1);
}

namespace {

// Layer i of the chain, whose id is `first_id` + i, wrapping within 16 bits.
RecordBuilder Link(const SampleLayer& layer, int32_t i, int32_t length, int32_t first_id) {
  // With a first_id of -32768, place 40000 becomes 7232 and place 65535 becomes 32767, so 65,536
  // layers get distinct ids.
  const auto id = [&](int32_t place) { return static_cast<int16_t>(first_id + place); };
  RecordBuilder record = LayerRecord(layer.type, layer.config).I16(3, id(i));
  // A chain of one layer gets both modes, since place 0 is then also the last.
  uint32_t mode = i == 0 ? qev::kInputLayerMode : 0;
  if (i + 1 < length) {
    // The successor is named by its id, not by its position, which lets ScatteredChain store the
    // records in another order.
    record.U16(4, 1).Records(5, {RecordBuilder().I16(1, 0).I16(2, id(i + 1))});
  } else {
    mode |= qev::kOutputLayerMode;
  }
  return record.U32(6, mode);
}

}  // namespace

RecordBuilder Stack(const std::vector<SampleLayer>& layers) {
  std::vector<RecordBuilder> records;
  const auto length = static_cast<int32_t>(layers.size());
  records.reserve(length);
  for (int32_t i = 0; i < length; ++i) records.push_back(Link(layers[i], i, length, 0));
  // The outer widths come from the first and the last layer, so `layers` must not be empty.
  return NetworkRecord(layers.front().n_inputs, layers.back().n_outputs, records);
}

RecordBuilder Chain(const SampleLayer& layer, int32_t length) {
  std::vector<RecordBuilder> layers;
  layers.reserve(length);
  for (int32_t i = 0; i < length; ++i) layers.push_back(Link(layer, i, length, 0));
  return NetworkRecord(layer.n_inputs, layer.n_outputs, layers);
}

RecordBuilder ScatteredChain(const SampleLayer& layer, int32_t length, uint32_t seed) {
  std::vector<int32_t> order(length);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(seed));
  std::vector<RecordBuilder> layers;
  layers.reserve(length);
  // `i` is the layer's place in the run order and decides its id, mode and successor; only its
  // position in `layers` is shuffled.
  for (const int32_t i : order) layers.push_back(Link(layer, i, length, INT16_MIN));
  return NetworkRecord(layer.n_inputs, layer.n_outputs, layers);
}

std::vector<NamedNetwork> OrdinaryNetworks() {
  constexpr SampleLayers kFloat;
  constexpr SampleLayers kUint8{qev::ASYMMETRIC_UINT8};
  // Endpointers over 40 channels, whose last layer tells speech from the rest.
  const auto lstm = [](const SampleLayers& make, int32_t layers, int32_t cells) {
    // lstm(kUint8, 3, 256) gives widths of 40, 256, 256, 256 and 2, which makes four layers with
    // the dense one at the end.
    std::vector<SampleLayer> stack = {make.PlainLstm(40, cells)};
    for (int32_t i = 1; i < layers; ++i) stack.push_back(make.PlainLstm(cells, cells));
    stack.push_back(make.Dnn(cells, 2));
    return Stack(stack);
  };
  return {{"lstm_uint8_3x256", 40, lstm(kUint8, 3, 256)},
          {"lstm_uint8_2x512", 40, lstm(kUint8, 2, 512)},
          {"lstm_float_2x256", 40, lstm(kFloat, 2, 256)},
          {"lstm_float_3x128", 40, lstm(kFloat, 3, 128)},
          {"dnn_float_32_512_512_512_2", 32,
           Stack({kFloat.Dnn(32, 512), kFloat.Dnn(512, 512), kFloat.Dnn(512, 512),
                  kFloat.Dnn(512, 2)})},
          {"lstm_uint8_2x256", 40, lstm(kUint8, 2, 256)}};
}

std::vector<NamedLayer> TiniestOfEachKind(SampleLayers make) {
  // The embedding's inner dense layer takes the caller's activation, so it is made before `make`,
  // a copy, is changed below.
  std::vector<NamedLayer> layers = {{"embedding", make.Embedding(1, 1, 64)},
                                    {"lstm", make.Lstm(1, 1, 1)},
                                    {"lstm_coupled", make.CoupledLstm(1, 1)}};
  make.activation = qev::LINEAR;  // Of the two that it may have.
  layers.push_back({"recurrent", make.Recurrent(1, 1)});
  make.activation = qev::TANH;
  layers.push_back({"dnn", make.Dnn(1, 1)});
  layers.push_back({"auxiliary_input", make.DnnWithAuxInput(1, 1, 1)});
  layers.push_back({"sparse_output", make.SparseOutput(1, 1, 1)});
  layers.push_back({"svdf", make.Svdf(1, 1, 1, 1)});
  layers.push_back({"convolution", make.Convolution(1, 1, 1, 1)});
  return layers;
}

std::vector<SampleLayer> EveryZeroSize(const SampleLayers& make) {
  // A zero empties the arrays it sizes but not the others: Dnn(0, 9) has no weights and still 9
  // biases. Convolution(8, 5, 0, 2) still takes 0 + 8 - 1 = 7 inputs, and gives no outputs.
  return {make.Dnn(0, 9),
          make.Dnn(9, 0),
          make.DnnWithAuxInput(9, 9, 0),
          make.Recurrent(9, 0),
          make.Embedding(0, 9, 0),
          make.Embedding(3, 0, 4),
          make.SparseOutput(0, 5, 9),
          make.SparseOutput(9, 0, 0),
          make.Svdf(0, 9, 2, 1),
          make.Lstm(0, 9, 0),
          make.Lstm(9, 0, 9),
          make.Convolution(0, 5, 4, 2),
          make.Convolution(8, 0, 4, 2),
          make.Convolution(8, 5, 0, 2)};
}

}  // namespace test
