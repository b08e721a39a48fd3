// Declares a record of the tagged format (docs/formats.md) as a table, and reads it:
//
//   constexpr auto kPhraseFields = Record<Phrase>(
//       "Phrase",
//       Required(1, "threshold", &Phrase::threshold),
//       Optional(2, "kind", &Phrase::kind, StoredAs<uint8_t>()),
//       Required(3, "num_targets", &Phrase::num_targets),
//       Required(4, "target_ids", &Phrase::target_ids, InPlace(&Phrase::num_targets, 2)),
//       Optional(5, "window", &Phrase::window, Nested(WindowRead)));
//
//   Phrase* PhraseRead(ByteBuffer* cursor, Phrase* out, bool* ok, MemoryArena* arena) {
//     return kPhraseFields.Read(cursor, out, ok, arena);
//   }
//
// Defaults are the structure's member initialisers, and required fields are checked in the table's
// order. An enumeration needs a fixed underlying type, since a file may hold any value. After a
// successful read each array has at least the elements that its count says (but see
// ElementSizeIn). The bytes must be 16-byte aligned and outlive the record.

#pragma once

#include <array>
#include <new>
#include <tuple>

#include "speech/dorix/memory/field_encodings.h"
#include "speech/dorix/memory/model_id.h"
#include "speech/dorix/memory/record_reader.h"

namespace dorix {

template <typename T, typename Member, typename Encoding>
struct Field {
  FieldKey key;
  Member T::*member;
  Encoding encoding;
};

template <typename T, typename Member, typename Encoding = StoredAs<Member>>
constexpr auto Required(uint8_t id, const char* name, Member T::*member, Encoding encoding = {}) {
  return Field<T, Member, Encoding>{{id, name, true}, member, encoding};
}

template <typename T, typename Member, typename Encoding = StoredAs<Member>>
constexpr auto Optional(uint8_t id, const char* name, Member T::*member, Encoding encoding = {}) {
  return Field<T, Member, Encoding>{{id, name, false}, member, encoding};
}

template <typename T, typename... Fields>
class RecordTable {
 public:
  constexpr explicit RecordTable(RecordFormat format, Fields... fields)
      : format_(format), fields_(fields...) {}

  // The same record, failing without a log line.
  constexpr RecordTable Silent() const {
    RecordTable copy = *this;
    copy.format_.silent = true;
    return copy;
  }

  // As a RecordReadFunction.
  T* Read(ByteBuffer* cursor, T* out, bool* ok, MemoryArena* arena) const {
    RecordReader reader(format_, cursor, arena);
    *ok = false;
    if (!reader.ReadHeader()) return nullptr;
    void* storage = out != nullptr ? out : reader.AllocRecord(sizeof(T));
    if (storage == nullptr) return nullptr;
    T* record = new (storage) T{};
    *ok = ReadFields(reader, *record);
    return *ok ? record : nullptr;
  }

 private:
  bool ReadFields(RecordReader& reader, T& record) const {
    auto slots = std::apply(
        [&](const auto&... field) {
          return std::array{FieldSlot{field.key, &(record.*field.member)}...};
        },
        fields_);
    reader.SetFields(slots.data(), slots.size());

    const auto read_if_current = [&](const auto& field) {
      return field.key.id != reader.field().key.id ||
             field.encoding.Read(reader, record, record.*field.member);
    };
    const auto finish = [&](const auto& field) {
      return reader.SelectField(field.key.id) &&
             field.encoding.Finish(reader, record, record.*field.member);
    };
    while (reader.HasMoreFields()) {
      if (!reader.ReadFieldId() || !AllFields(read_if_current)) return false;
    }
    return reader.CheckRequiredFields() && AllFields(finish);
  }

  template <typename Step>
  bool AllFields(Step step) const {
    return std::apply([&](const auto&... field) { return (step(field) && ...); }, fields_);
  }

  RecordFormat format_;
  std::tuple<Fields...> fields_;
};

template <typename T, typename... Fields>
constexpr auto Record(const char* name, Fields... fields) {
  return RecordTable<T, Fields...>({name}, fields...);
}

template <typename T, typename... Fields>
constexpr auto VersionedRecord(const char* name, uint16_t version, Fields... fields) {
  return RecordTable<T, Fields...>({name, std::nullopt, version}, fields...);
}

// The outermost record of a model file; always silent. T derives from ModelIdTrailer, whose two
// fields are added here.
template <typename T, typename... Fields>
constexpr auto RootRecord(const char* name, uint16_t hash, uint16_t version, Fields... fields) {
  constexpr auto kLength =
      Optional(kModelIdLengthFieldId, "model_id_length", &ModelIdTrailer::model_id_length);
  constexpr auto kId =
      Optional(kModelIdFieldId, "model_id", &ModelIdTrailer::model_id,
               InPlace(&ModelIdTrailer::model_id_length, kDefaultAlignment).CuttingItsCount());
  return RecordTable<T, Fields..., decltype(kLength), decltype(kId)>({name, hash, version, true},
                                                                     fields..., kLength, kId);
}

}  // namespace dorix
