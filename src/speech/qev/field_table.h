// The one reader of the stream format (docs/formats.md). A record's Read lists its fields, bound to
// its own members, and then reads them:
//
//   FieldTable fields("Example");
//   const Count rows = fields.Size(1, "n_rows", &n_rows);
//   const Count columns = fields.Size(2, "n_columns", &n_columns);
//   fields.Array(3, "values", &values, rows * columns);
//   return fields.Read(stream);
//
// Defaults are the member initialisers, so the record must be newly constructed. Missing fields are
// reported in the table's order.

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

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

  explicit FieldTable(const char* record_name) : record_name_(record_name) {}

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

  template <typename T>
  void Array(uint8_t id, std::string_view name, PrimitiveArray<T>* member, const Count& count,
             Presence presence = Presence::kOptional) {
    AddPrimitiveArray(id, name, member, sizeof(T), count, presence);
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

  // A required record or union, whose `read` logs its own failures.
  void Nested(uint8_t id, std::string_view name, Reader read,
              std::vector<const char*> dependencies = {});

  // Logs why it fails. The record is then partly filled.
  bool Read(speech_data::InputStream* stream);

 private:
  struct Field {
    uint8_t id = 0;
    std::string name;
    Presence presence = Presence::kOptional;
    std::vector<const char*> dependencies;
    Reader read;
    bool read_logs_failure = false;
    // Run once all fields are read, since a later field can undo what an earlier one relied on.
    std::vector<std::function<bool(const Field&)>> final_checks;
    bool present = false;
  };

  Field& Add(uint8_t id, std::string_view name, Presence presence, Reader read);
  void AddScalar(uint8_t id, std::string_view name, void* member, size_t width, Presence presence);
  Count MarkLastAsSize(const char* name, const std::function<int64_t()>& value);
  // `length` tells how many elements the array holds.
  void AddArray(uint8_t id, std::string_view name, const Count& count, Presence presence,
                std::function<bool(speech_data::InputStream*, int64_t count)> read,
                std::function<int64_t()> length);
  void AddPrimitiveArray(uint8_t id, std::string_view name, AlignedBytes* member,
                         size_t element_size, const Count& count, Presence presence);

  bool ReadField(speech_data::InputStream* stream);
  bool HasDependencies(const Field& field) const;
  static bool Finish(const Field& field);

  const char* record_name_;
  std::vector<Field> fields_;
};

}  // namespace qev
