// The one reader of the stream format (docs/formats.md). A record's table lists its fields, bound
// to the members of a record of its type, and the record's Read reads with it:
//
//   FieldTable ExampleFields(Example* example) {
//     FieldTable fields("Example");
//     const Count rows = fields.Size(1, "n_rows", &example->n_rows);
//     const Count columns = fields.Size(2, "n_columns", &example->n_columns);
//     fields.Array(3, "values", &example->values, rows * columns);
//     return fields;
//   }
//
//   bool Example::Read(speech_data::InputStream* stream) {
//     return ReadByTable<ExampleFields>(stream, this);
//   }
//
// Defaults are the member initialisers, so the record must be newly constructed. Missing fields are
// reported in the table's order.

#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "absl/cleanup/cleanup.h"
#include "absl/synchronization/mutex.h"
#include "speech/dorix/data/input_stream.h"
#include "speech/qev/primitive_array.h"
#include "speech/qev/qev_matrix.h"

namespace qev {

// A number of elements that follows from other fields, as they stand when it is asked for.
struct Count {
  std::function<int64_t()> value;
  std::vector<const char*> dependencies;  // The fields that must come before the elements.
  std::string text;                       // The expression, for messages.
};

// Negative when either factor is, and saturating, so that no stream can back an overflow.
Count operator*(const Count& a, const Count& b);

enum class Presence { kOptional, kRequired };

class FieldTable {
 public:
  using Reader = std::function<bool(speech_data::InputStream*)>;

  explicit FieldTable(const char* record_name) : record_name_(record_name) {
    index_by_id_.fill(kNoField);
  }

  // An integer, float or enumeration, as wide in the stream as it is in memory.
  template <typename T>
  void Scalar(uint8_t id, std::string_view name, T* member,
              Presence presence = Presence::kOptional) {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
    AddScalar(id, name, member, sizeof(T), presence);
  }
  void Flag(uint8_t id, std::string_view name, bool* member);

  // A new record has the newest version, but a stream that names none means `when_absent`.
  void Version(uint8_t id, uint16_t* member, uint16_t when_absent);

  // An integer that must not end up negative.
  template <typename T>
  Count Size(uint8_t id, const char* name, T* member, Presence presence = Presence::kOptional) {
    Scalar(id, name, member, presence);
    return MarkLastAsSize(name, [member] { return int64_t{*member}; });
  }

  // Floats are read by FlushTiny, as are those of a matrix: the engine's products take them so.
  template <typename T>
  void Array(uint8_t id, std::string_view name, PrimitiveArray<T>* member, const Count& count,
             Presence presence = Presence::kOptional) {
    AddPrimitiveArray(id, name, member, sizeof(T), std::is_same_v<T, float>, count, presence);
  }

  // An array of records. `read` gets a count that is not negative.
  template <typename T>
  void Records(uint8_t id, std::string_view name, std::vector<T>* member, const Count& count,
               bool (*read)(speech_data::InputStream*, int64_t, std::vector<T>*),
               Presence presence = Presence::kOptional) {
    AddArray(
        id, name, count, presence,
        [=](speech_data::InputStream* stream, int64_t n) { return read(stream, n, member); },
        [=] { return static_cast<int64_t>(member->size()); });
  }

  // An optional matrix, and an array of matrices, of `size` values each.
  void Matrix(uint8_t id, std::string_view name, std::unique_ptr<QevMatrix>* member,
              const Count& size);
  void Matrices(uint8_t id, std::string_view name, std::vector<QevMatrix>* member,
                const Count& count, const Count& size);

  // A required record, whose `read` logs its own failures.
  void Nested(uint8_t id, std::string_view name, Reader read,
              const std::vector<const char*>& dependencies = {});

  // A required record of the kind that `kind` gives, which must not change once the record has
  // been read. `read` logs its own failures.
  void Union(uint8_t id, std::string_view name, Reader read, const Count& kind);

  // Logs why it fails. The record is then partly filled.
  bool Read(speech_data::InputStream* stream) const;

 private:
  // A field id indexes a byte, and so do the fields of one table.
  static constexpr uint8_t kNoField = 0xFF;
  using Present = std::bitset<kNoField>;

  struct Field {
    std::string name;
    Presence presence = Presence::kOptional;
    std::vector<uint8_t> dependencies;  // Indices of other fields.
    Reader read;
    bool read_logs_failure = false;
    // Run once all fields are read, since a later field can undo what an earlier one relied on.
    std::vector<std::function<bool(const Field& field, bool present)>> final_checks;
    // For a union: what tells its kind.
    std::function<int64_t()> kind;
  };

  // What one read has seen so far.
  struct Progress {
    Present present;
    int64_t kind_read = 0;  // The kind of the union, when it was read.
  };

  Field& Add(uint8_t id, std::string_view name, Presence presence, Reader read);
  void AddDependencies(const std::vector<const char*>& names, Field* field) const;
  void AddScalar(uint8_t id, std::string_view name, void* member, size_t width, Presence presence);
  Count MarkLastAsSize(const char* name, const std::function<int64_t()>& value);
  // `length` tells how many elements the array holds.
  void AddArray(uint8_t id, std::string_view name, const Count& count, Presence presence,
                std::function<bool(speech_data::InputStream*, int64_t count)> read,
                std::function<int64_t()> length);
  void AddPrimitiveArray(uint8_t id, std::string_view name, AlignedBytes* member,
                         size_t element_size, bool floats, const Count& count, Presence presence);

  bool ReadField(speech_data::InputStream* stream, Progress* progress) const;
  bool HasDependencies(const Field& field, const Present& present) const;
  bool Finish(const Field& field, const Progress& progress, bool present) const;

  const char* record_name_;
  std::vector<Field> fields_;
  std::array<uint8_t, 256> index_by_id_;
  // Run before the first field, such as setting the version that a stream means by naming none.
  std::vector<std::function<void()>> starts_;
};

// Reads the record with the table that `make` binds to a record of its own, which are made on first
// use and never destroyed, so that threads may go on reading while the process exits. The newly
// constructed record moves there to be read, and back after, also when the read throws. Reads of
// one type take turns; they cannot nest, as no record holds one of its own type.
template <auto make, typename T>
bool ReadByTable(speech_data::InputStream* stream, T* record) {
  struct Bound {
    absl::Mutex mutex;
    T scratch;
    const decltype(make(nullptr)) table = make(&scratch);
  };
  static Bound& bound = *new Bound;
  const absl::MutexLock lock(&bound.mutex);
  bound.scratch = std::move(*record);
  const absl::Cleanup move_back = [record] { *record = std::move(bound.scratch); };
  return bound.table.Read(stream);
}

}  // namespace qev
