// Loading network descriptions that are small files but many records.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "speech/dorix/data/buffer_input_stream.h"
#include "speech/qev/field_table.h"
#include "support/network_descriptions.h"

namespace {

using test::Bytes;
using test::RecordBuilder;

constexpr uint16_t kOldestChain = 1;

// The record budget that loading `description` takes.
int64_t Charged(const Bytes& description) {
  speech_data::BufferInputStream stream(description.data(), description.size());
  qev::NeuralNetworkConfig model;
  if (qev::CreateLoader(&model)->Load(&stream) != qev::LOAD_OK) return -1;
  return stream.record_bytes;
}

// `layer`, as often as the record budget accepts.
Bytes MostOf(const RecordBuilder& layer, uint16_t version) {
  const auto network = [&](int64_t count) {
    return test::NetworkRecord(0, 0, std::vector(count, layer), version).Encode();
  };
  const int64_t one = Charged(network(1));
  const int64_t each = Charged(network(2)) - one;
  if (one < 0 || each <= 0) return {};  // Refused, as Load will say.
  return network(1 + (qev::kMaxRecordBytes - one) / each);
}

void Load(benchmark::State& state, const Bytes& description) {
  for ([[maybe_unused]] auto iteration : state) {
    qev::NeuralNetworkConfig model;
    if (test::LoadNetwork(description, &model) != qev::LOAD_OK) {
      return state.SkipWithError("the description was refused");
    }
  }
  state.counters["bytes"] = description.size();
}

const RecordBuilder kEmptyLstm = test::LayerRecord(qev::LSTM, RecordBuilder());

// 24,000 layers in 192 kB, each of which reads the whole table of the largest record.
void EmptyLstms(benchmark::State& state) {
  Load(state, test::NetworkRecord(0, 0, std::vector(24'000, kEmptyLstm)).Encode());
}
BENCHMARK(EmptyLstms)->Name("engine/load/empty_lstms")->Unit(benchmark::kMillisecond);

// A file's bytes cost time in proportion to its size, and the budget bounds the rest: every record
// is charged for the fields of its table, whether they come or not. An empty record costs the most
// time for its charge when reading it makes many objects, as the upgrade of an old LSTM does: one
// for each weight matrix that it would have had. Of the kinds old and new, and of records full of
// connections, matrices or repeated fields, this was the slowest.
void Slowest(benchmark::State& state) { Load(state, MostOf(kEmptyLstm, kOldestChain)); }
BENCHMARK(Slowest)->Name("engine/load/slowest")->Unit(benchmark::kMillisecond);

}  // namespace
