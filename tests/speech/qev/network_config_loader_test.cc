/*
 * Encodes descriptions in memory, loads them, and checks the resulting NeuralNetworkConfig, or the
 * status and log of a refused load. Dnn and Lstm give small valid layers that InNetwork wraps, and
 * the tests change a field, leave one out, or append a repeated one with Then. Many refusals pass
 * through ExpectRefused, which also bounds the memory of a load. The limit tests use a stream
 * directly, because its record_bytes can be set before the load and read after it.
 */
#include "speech/qev/network_config_loader.h"

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/dorix/data/buffer_input_stream.h"
#include "support/allocation_probe.h"
#include "support/log_capture.h"
#include "support/network_descriptions.h"
#include "support/sample_layers.h"

namespace qev {
namespace {

using test::FloatMatrix;
using test::kStreamAlignment;
using test::LayerRecord;
using test::LoadNetwork;
using test::RecordBuilder;
using testing::ElementsAre;
using testing::HasSubstr;
using R = RecordBuilder;

std::vector<float> Ones(size_t count) { return std::vector<float>(count, 1); }

// Three inputs and two outputs.
R Dnn(const R& matrix = FloatMatrix(Ones(6))) { return test::DnnRecord(3, {0.5f, -1}, matrix); }

// Two cells and one output, and no input connection.
R Lstm() {
  R lstm = R().U16(95, 2).U32(20, TYPE_FLOAT).I32(1, 3).I32(2, 1).I32(3, 2);
  // Uncoupled gates take 4 × 2 cells = 8 values in field 9; coupled ones need only 3 × 2 = 6.
  return lstm.Array(9, Ones(8), kStreamAlignment).Array(10, Ones(1), kStreamAlignment);
}

R InNetwork(const R& layer) { return test::NetworkRecord(3, 2, {layer}); }
R InNetwork(LayerConfigType type, const R& config) { return InNetwork(LayerRecord(type, config)); }

std::string VectorPath(const std::string& name) {
  return test::SourcePath("tests/vectors/engine/" + name + ".net");
}

TEST(NetworkConfigLoader, ReadsValuesAndDefaults) {
  R layer = LayerRecord(DNN, Dnn(test::ByteMatrix({1, 2, 3, 4, 5, 6}, -2, 3, SYMMETRIC_INT8, 1)));
  // The second connection is an empty record, so both of its ids must come out as the default, -1.
  layer.U16(4, 2).Records(5, {R().I16(1, 4).I16(2, 9), R()});
  layer.U8(8, 4).Text(7, std::string("top\0", 4), kStreamAlignment);
  const test::Bytes bytes = R().U16(1, 3).U32(252, 1).Records(3, {layer}).Encode();

  // Alignment counts from the start of the stream, wherever that lies in memory.
  test::Bytes shifted = bytes;
  // The stream starts three bytes into the vector. A loader that padded by address rather than by
  // stream position would skip a wrong number of bytes and misread the arrays.
  shifted.insert(shifted.begin(), 3, 0);
  speech_data::BufferInputStream stream(&shifted[3], bytes.size());
  NeuralNetworkConfig model;
  const auto loader = CreateLoader(&model);
  // An upgrade would raise the version and so hide the value that reading gave.
  loader->SetUpgrade(false);
  ASSERT_EQ(loader->Load(&stream), LOAD_OK);
  EXPECT_EQ(stream.Position(), bytes.size());

  // The description sets neither version nor n_outputs: 2 and 0 are their defaults.
  EXPECT_EQ(model.version, 2);
  EXPECT_EQ(model.n_inputs, 3);
  EXPECT_EQ(model.n_outputs, 0);
  const LayerConfig& read = *model.layers.at(0);
  EXPECT_EQ(read.id, -1);
  EXPECT_STREQ(read.name.data(), "top");
  ASSERT_EQ(read.connections.size(), 2u);
  EXPECT_THAT((std::vector<int>{read.connections[0].id, read.connections[0].to,
                                read.connections[1].id, read.connections[1].to}),
              ElementsAre(4, 9, -1, -1));

  const auto& dnn = read.As<DnnLayerConfig>();
  EXPECT_EQ(dnn.activation, RECTIFIED_LINEAR);
  EXPECT_EQ(dnn.biases[1], -1);
  const QevMatrix& matrix = dnn.weight_matrices.at(0);
  EXPECT_EQ(matrix.storage_type(), TYPE_UINT8);
  EXPECT_EQ(matrix.quantization_type, SYMMETRIC_INT8);
  EXPECT_TRUE(matrix.by_columns());
  EXPECT_EQ(matrix.range_min, -2);
  EXPECT_EQ(matrix.range_max, 3);
  EXPECT_EQ(matrix.values<uint8_t>()[5], 6);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(matrix.values<uint8_t>()) % 16, 0u);
}

TEST(NetworkConfigLoader, AcceptsLateAndRepeatedFieldsThatLeaveArraysLongEnough) {
  const R matrix = FloatMatrix(Ones(2));
  // No outputs × 3 inputs makes 0 old weights, so the empty array has the right length.
  const R version_1_dnn = R().U32(7, TYPE_FLOAT).I32(1, 3).I32(2, 0).Array(4, Ones(0), 16);
  // The last value of a field counts, and a plain array may be longer than that value needs: the
  // layer count may drop to 0, and n_inputs may pass through -1 if it ends at 3. In the LSTM, 7 in
  // field 104 couples the gates, which then need 6 of the 8 biases. The last case reads a matrix
  // twice, which works because the 0 in between clears it; without that the second would be
  // refused.
  const R networks[] = {
      R().U32(252, 0).Records(3, {}),
      InNetwork(DNN, Dnn()).Then(R().U32(252, 0)),
      InNetwork(DNN, Dnn().Then(R().I16(12, 0))),
      InNetwork(DNN, Dnn().Then(R().I32(1, -1)).Then(R().I32(1, 3))),
      InNetwork(DNN, Dnn().Then(R().Records(14, {FloatMatrix(Ones(6))}))),
      InNetwork(DNN, R(version_1_dnn).U16(17, 2)),
      InNetwork(LayerRecord(DNN, Dnn()).Then(R().U32(2, DNN))),
      InNetwork(EMBEDDING, R().Record(1, Dnn()).Then(R().Record(1, R()))),
      InNetwork(LSTM, Lstm().U8(104, 7)),
      InNetwork(LSTM,
                Lstm().Record(101, matrix).Then(R().U8(101, 0)).Then(R().Record(101, matrix))),
  };
  for (const R& network : networks) {
    NeuralNetworkConfig model;
    EXPECT_EQ(LoadNetwork(network.Encode(), &model), LOAD_OK) << &network - networks;
  }
}

struct Refusal {
  R network;
  std::string message;
};

// Each fails with its message, and with no more memory than its own size would explain.
void ExpectRefused(const std::vector<Refusal>& refusals) {
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.message);
    // Encoded before the measurement, so that the builder's memory does not count against the
    // loader.
    const test::Bytes bytes = refusal.network.Encode();
    const test::LogCapture log;
    const test::HeapUse use = test::MeasureHeapUse([&] {
      NeuralNetworkConfig model;
      EXPECT_EQ(LoadNetwork(bytes, &model), LOAD_FAILED_READ);
    });
    EXPECT_THAT(log.text(), HasSubstr(refusal.message));
    EXPECT_LT(use.bytes, 200'000);
  }
}

TEST(NetworkConfigLoader, RefusesMalformedRecords) {
  // With no weight type or version given, the reader expects 3 × 2 = 6 old float weights, so these
  // sizes alone are refused.
  const R sizes = R().I32(1, 3).I32(2, 2);
  const R recurrent = R().U16(23, 2).U32(9, TYPE_FLOAT).I32(2, 0);
  // The builder's methods change the object they are called on, hence the copies R(matrix) and
  // R(recurrent) where a case varies a shared record.
  const R matrix = FloatMatrix(Ones(6));
  const R peephole = R().Record(101, FloatMatrix(Ones(2)));
  const std::string dependency = " has not been set yet, but is a dependency for ";
  // The dependency cases put a field before the one that decides its type or length. In the last
  // two, the 24 bytes of six floats are declared as TYPE_UINT8, which makes 24 values instead of 3
  // × 2 = 6, and 25 bytes are not the 24 that six floats take.
  ExpectRefused({
      {R(), "layers_size has not been set yet."},
      {R().U32(252, 0), "layers has not been set yet."},
      {R().Records(3, {}), "layers_size" + dependency + "layers."},
      {InNetwork(R()), "config_type has not been set yet."},
      {InNetwork(R().U32(2, DNN)), "Not implemented yet"},
      {InNetwork(R().Record(1, Dnn())), "config_type" + dependency + "config."},
      {InNetwork(R().U32(2, 9).Record(1, Dnn())), "9 is not a valid union id for config"},
      {InNetwork(LayerRecord(DNN, Dnn()).U16(4, 2)), "0 == (this->n_connections) (0 vs. 2) "},
      {InNetwork(LayerRecord(DNN, Dnn()).U16(4, 1).Records(5, {R().U8(3, 0)})),
       "Unknown field id 3 in Connection\n"},
      {InNetwork(DNN, R().U8(4, 0)), "weight_type" + dependency + "OBSOLETE_weights."},
      {InNetwork(DNN, R().U32(7, 0).I32(2, 1).U8(4, 0)), "n_inputs" + dependency},
      {InNetwork(DNN, sizes),
       "Check failed: 0 == ((this->weight_type == TYPE_FLOAT && this->version <= 1) ? "
       "(this->n_outputs * this->n_inputs) : 0) (0 vs. 6) "},
      {InNetwork(EMBEDDING, R()), "Not implemented yet"},
      {InNetwork(RECURRENT, recurrent), "OBSOLETE_recurrent_weights has not been set yet."},
      {InNetwork(RECURRENT, R(recurrent).Records(6, {})),
       "OBSOLETE_recurrent_weights_uint8 has not been set yet."},
      {InNetwork(LSTM, Lstm().Without(9)),
       "0 == ((this->couple_input_forget_gates ? 3 : 4) * this->n_cells) (0 vs. 8) "},
      {InNetwork(LSTM, R().U8(16, 0)),
       "has_projection_matrix" + dependency + "OBSOLETE_output_weights_uint8."},
      {InNetwork(LSTM, R().U8(100, 0)), "n_cells" + dependency + "output_weights_matrix."},
      {InNetwork(LSTM, Lstm().Then(peephole).Then(peephole)), "nullptr == values_"},
      {InNetwork(DNN, Dnn(R(matrix).Without(3))), "storage_type has not been set yet."},
      {InNetwork(DNN, Dnn(R(matrix).I16(1, 1))), "Unknown version SerializedQevMatrix version 1"},
      {InNetwork(DNN, Dnn(R(matrix).U32(3, 2))), "Unknown storage type 2"},
      {InNetwork(DNN, Dnn(R(matrix).U32(3, TYPE_UINT8))), "does not match size expression"},
      {InNetwork(DNN, Dnn(R(matrix).U32(253, 25).Array(2, test::Bytes(25), kStreamAlignment))),
       "does not match size expression"},
  });
}

TEST(NetworkConfigLoader, RefusesFieldsThatUndoEarlierOnes) {
  // The flag comes first, so 6 values in field 9 are enough when they are read; turning it off
  // afterwards raises the need to 8.
  const R coupled = R().U8(104, 1).Then(Lstm().Array(9, Ones(6), kStreamAlignment));
  // These cases read valid data and then change what it was checked against. Plain arrays are
  // refused when they become too short, as 2 biases for 3 outputs, but a matrix must match
  // exactly: 6 weights are refused for 2 inputs × 2 outputs = 4, although there are more than
  // enough.
  ExpectRefused({
      {InNetwork(DNN, Dnn()).Then(R().U32(252, 2)), "layers is shorter than its count."},
      {InNetwork(DNN, Dnn().Then(R().I32(2, 3))), "biases is shorter"},
      {InNetwork(LSTM, R(coupled).Then(R().U8(104, 0))), "input_biases is shorter"},
      {InNetwork(DNN, Dnn().Then(R().I32(1, 2))), "weight_matrices no longer matches"},
      {InNetwork(LSTM, Lstm().Record(103, FloatMatrix(Ones(2))).Then(R().I32(3, 1))),
       "output_gate_weights_matrix no longer matches"},
      {InNetwork(LayerRecord(DNN, Dnn()).Then(R().U32(2, LSTM))), "config_type has changed"},
  });
}

TEST(NetworkConfigLoader, RefusesAbsurdCountsBeforeTakingMemory) {
  // In 64 bits the product wraps to 0, which is just what the empty time weight matrix holds, so
  // an unchecked multiplication would accept the record.
  const R huge = R().I32(2, 1 << 30).I32(5, 1 << 30).I32(6, 1 << 4);  // The product is 2^64.
  // Here -1 × -1 = 1 matches the single weight given, so checking the product is not enough. The
  // large counts, such as 50,000,000 biases where 2 are present, must fail before they are
  // allocated, or the load breaks the bound in ExpectRefused.
  ExpectRefused({
      {InNetwork(DNN, Dnn().I32(2, -2)), "Failed to read biases"},
      {InNetwork(DNN, R().U32(7, 0).I32(1, -1).I32(2, -1).Array(4, Ones(1), kStreamAlignment)),
       "Failed to read OBSOLETE_weights"},
      {InNetwork(DNN, R().I16(12, -1)), "n_input_connections is negative."},
      {InNetwork(SPARSE_OUTPUT_DNN, R().Record(1, Dnn()).I32(2, -1)), "n_sparse_outputs is neg"},
      {InNetwork(DNN, Dnn().I32(2, 50'000'000)), "Failed to read biases"},
      {InNetwork(DNN, Dnn(FloatMatrix({1}).U32(253, 200'000'000))), "Failed to read values"},
      {InNetwork(DNN, Dnn().Without(13).I16(12, 32767)), "Failed to read weight_matrices"},
      {InNetwork(SVDF, R(huge).Record(12, FloatMatrix({}))), "Failed to read time_weight_matrix"},
      {InNetwork(DNN, Dnn()).U32(252, 60'000), "Failed to read layers"},
  });
}

TEST(NetworkConfigLoader, RefusesASmallFileOfVeryManyRecords) {
  // Each zero byte reads as a connection without fields, so 150 such layers declare 150 × 65,535 =
  // 9,830,250 records at a byte apiece.
  const R many_connections = LayerRecord(DNN, R()).U16(4, 65535).Array(5, test::Bytes(65535), 1);
  R one_layer_read_over_and_over = LayerRecord(LSTM, R());
  // Repeats the config within one layer, 201 reads in each and 30,150 over 150 layers. Counting
  // only the layers would miss them.
  for (int i = 0; i < 200; ++i) one_layer_read_over_and_over.Then(R().Record(1, R()));

  for (const R& layer : {many_connections, one_layer_read_over_and_over}) {
    const test::LogCapture log;
    NeuralNetworkConfig model;
    EXPECT_EQ(LoadNetwork(test::NetworkRecord(0, 0, std::vector<R>(150, layer)).Encode(), &model),
              LOAD_FAILED_READ);
    EXPECT_THAT(log.text(), HasSubstr("too many records"));
  }
}

// What loading `description` charges to the memory of its records, when `already` is charged.
int64_t RecordBytes(const test::Bytes& description, int64_t already = 0) {
  speech_data::BufferInputStream stream(description.data(), description.size());
  // A charge set beforehand lets a small description reach the limit. The total returned includes
  // it, and -1 stands for a refused load.
  stream.record_bytes = already;
  NeuralNetworkConfig model;
  return CreateLoader(&model)->Load(&stream) == LOAD_OK ? stream.record_bytes : -1;
}

TEST(NetworkConfigLoader, CountsTheArraysThatItKeepsAndThoseThatTheUpgradeAdds) {
  for (const test::SampleLayers make : {test::SampleLayers{}, {ASYMMETRIC_UINT8}}) {
    const int64_t value_bytes = make.weight_type() == TYPE_FLOAT ? 4 : 1;
    const auto table = [&](int32_t rows) {
      return RecordBytes(make.Embedding(4, 16, rows).Network().Encode());
    };
    // Only the number of rows differs, so the other charges cancel out: 1000 × 16 values are
    // 64,000 bytes as floats and 16,000 in 8 bits.
    EXPECT_EQ(table(2000) - table(1000), 1000 * 16 * value_bytes);

    // An old LSTM keeps its arrays, and the upgrade copies each into a new matrix: the weights of
    // 8 inputs count at least twice, 4 gates × cells × (8 + cells) + 3 peepholes × cells.
    const auto lstm = [&](int32_t cells) {
      return RecordBytes(make.Version1Lstm(8, cells).Encode());
    };
    const int64_t more_weights = (4 * 32 * 40 + 3 * 32) - (4 * 16 * 24 + 3 * 16);
    // The step from 16 to 32 cells adds 5,216 - 1,584 = 3,632 weights, which makes at least 2 ×
    // 3,632 × 4 = 29,056 bytes for floats. Biases grow as well, so this is a lower bound.
    EXPECT_GE(lstm(32) - lstm(16), 2 * more_weights * value_bytes);
  }
}

TEST(NetworkConfigLoader, RefusesArraysPastItsLimitBeforeTakingTheirMemory) {
  const test::Bytes table = test::SampleLayers{}.Embedding(1, 16, 1000).Network().Encode();
  const int64_t table_bytes = 1000 * 16 * int64_t{sizeof(float)};
  const int64_t needed = RecordBytes(table);
  ASSERT_GT(needed, table_bytes);
  // The limit itself is allowed: charged exactly up to it the table still loads, and one byte more
  // refuses it.
  EXPECT_EQ(RecordBytes(table, kMaxRecordBytes - needed), kMaxRecordBytes);
  const test::LogCapture log;
  EXPECT_EQ(RecordBytes(table, kMaxRecordBytes - needed + 1), -1);

  // Less room than the table needs, and a matrix of 2^28 floats that the file only declares.
  const struct {
    test::Bytes description;
    int64_t already;
  } cases[] = {
      {table, kMaxRecordBytes - table_bytes / 2},
      {InNetwork(DNN, Dnn(FloatMatrix({1}).U32(253, 1u << 30))).Encode(), 0},
  };
  for (const auto& refused : cases) {
    const test::LogCapture log_of_case;
    const auto refuse = [&] { EXPECT_EQ(RecordBytes(refused.description, refused.already), -1); };
    // Staying below 64,000 bytes in total shows that neither array was allocated before the
    // refusal.
    EXPECT_LT(test::MeasureHeapUse(refuse).bytes, table_bytes);
    EXPECT_THAT(log_of_case.text(), HasSubstr("The description takes more than 67108864 bytes."));
  }
}

TEST(NetworkConfigLoader, RefusesAnUpgradePastItsLimitBeforeTakingItsMemory) {
  const test::Bytes old = test::SampleLayers{}.Version1Lstm(8, 16).Encode();
  const auto load = [&](int64_t already, bool upgrade) {
    speech_data::BufferInputStream stream(old.data(), old.size());
    stream.record_bytes = already;
    NeuralNetworkConfig model;
    const auto loader = CreateLoader(&model);
    loader->SetUpgrade(upgrade);
    const LoadStatus status = loader->Load(&stream);
    return std::pair(status, stream.record_bytes - already);
  };
  const int64_t read = load(0, false).second;
  const int64_t upgraded = load(0, true).second;
  // The upgrade copies at least the weights of one gate: 16 cells × (8 inputs + 16 outputs).
  ASSERT_GT(upgraded - read, 16 * 24 * int64_t{sizeof(float)});
  // Room for what is read, and for half of what the upgrade adds.
  const test::LogCapture log;
  // This status, rather than LOAD_FAILED_READ, shows that reading still fitted and the upgrade ran
  // out of room.
  EXPECT_EQ(load(kMaxRecordBytes - read - (upgraded - read) / 2, true).first, LOAD_FAILED_UPGRADE);
  EXPECT_THAT(log.text(), HasSubstr("The description takes more than 67108864 bytes."));
}

TEST(NetworkConfigLoader, AnotherEmptyLayerTakesOnlyItsTwoRecords) {
  const auto allocations = [](size_t layers) {
    const test::Bytes bytes =
        test::NetworkRecord(0, 0, std::vector(layers, LayerRecord(LSTM, R()))).Encode();
    return test::MeasureHeapUse([&] {
             NeuralNetworkConfig model;
             EXPECT_EQ(LoadNetwork(bytes, &model), LOAD_OK);
           })
        .allocations;
  };
  // Makes the tables of the records, which the process keeps.
  allocations(1);
  // Each of the 4 further layers costs its layer record and its config. A list of layers that grew
  // step by step would add allocations of its own.
  EXPECT_EQ(allocations(5) - allocations(1), 4 * 2);
}

TEST(NetworkConfigLoader, ThreadsMayLoadAtOnce) {
  const test::Bytes bytes = test::ReadFile(VectorPath("branching_graph"));
  const auto load = [&] {
    for (int i = 0; i < 20; ++i) {
      NeuralNetworkConfig model;
      EXPECT_EQ(LoadNetwork(bytes, &model), LOAD_OK);
    }
  };
  // Each load has its own model, so what the threads share is the bytes and whatever the loader
  // keeps for the process. The join must come before bytes, captured by reference, goes out of
  // scope.
  std::thread other(load);
  load();
  other.join();
}

TEST(NetworkConfigLoader, EachEnclosingRecordAddsItsLine) {
  test::Bytes bytes = InNetwork(EMBEDDING, R().Record(1, R().I32(1, 3))).Encode();
  // Cuts into n_inputs, the innermost field, so that the failure passes outwards through each
  // record around it.
  bytes.pop_back();
  const test::LogCapture log;
  NeuralNetworkConfig model;
  EXPECT_EQ(LoadNetwork(bytes, &model), LOAD_FAILED_READ);
  std::vector<std::string> lines;
  for (const test::LogLine& line : log.lines()) lines.push_back(line.tag + ": " + line.text);
  // The order is from the inside out, and ElementsAre allows no line besides these.
  EXPECT_THAT(lines, ElementsAre("DorixData: Tried to read more data than was provided in buffer.",
                                 "DorixData: Failed to read n_inputs",
                                 "DorixData: Failed to read config.embedding",
                                 "DorixData: Failed to read element 0 of a struct array",
                                 "DorixData: Failed to read layers",
                                 testing::EndsWith(" Unable to read model from stream.\n")));
}

TEST(NetworkConfigLoader, LoadsFromAFile) {
  NeuralNetworkConfig model;
  EXPECT_EQ(CreateLoader(&model)->LoadFromFile(VectorPath("lstm_three_inputs_float")), LOAD_OK);
  NeuralNetworkConfig missing;
  const test::LogCapture log;
  // A missing file shows up at the first read, that of the field count, and has no status of its
  // own.
  EXPECT_EQ(CreateLoader(&missing)->LoadFromFile(VectorPath("no_such_file")), LOAD_FAILED_READ);
  EXPECT_THAT(log.text(), HasSubstr("Failed to read field_count for NeuralNetworkConfig"));
}

TEST(NetworkConfigLoader, SurvivesEachFailedAllocation) {
  for (const char* name : {"version_1_lstm_coupled", "version_0_float", "branching_graph"}) {
    // Read outside the lambda, so that only allocations of the load are made to fail. The model is
    // inside it, so each attempt starts empty and frees whatever a broken load left behind.
    const test::Bytes bytes = test::ReadFile(VectorPath(name));
    test::ExpectCleanAllocationFailures([&] {
      NeuralNetworkConfig model;
      return LoadNetwork(bytes, &model) == LOAD_OK;
    });
  }
}

}  // namespace
}  // namespace qev
