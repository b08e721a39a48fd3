// Writes records of the tagged format (docs/formats.md), well formed or not, for tests:
//
//   RecordBuilder().F32(1, 0.5f).I16(2, 2).Array<uint16_t>(3, {0, 1}, 2).Encode()
//
// Fields are written in the order in which they were first set. Setting an id again replaces its
// value where it stands, so a case is a sound record with one thing changed.

#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"

namespace test {

class RecordBuilder {
 public:
  static RecordBuilder Versioned(uint16_t version);
  static RecordBuilder Root(uint16_t hash, uint16_t version);

  RecordBuilder& U8(uint8_t id, uint8_t value) { return Scalar(id, value); }
  RecordBuilder& I16(uint8_t id, int16_t value) { return Scalar(id, value); }
  RecordBuilder& U16(uint8_t id, uint16_t value) { return Scalar(id, value); }
  RecordBuilder& I32(uint8_t id, int32_t value) { return Scalar(id, value); }
  RecordBuilder& U32(uint8_t id, uint32_t value) { return Scalar(id, value); }
  RecordBuilder& U64(uint8_t id, uint64_t value) { return Scalar(id, value); }
  RecordBuilder& F32(uint8_t id, float value) { return Scalar(id, value); }

  // A nested record, optional or not, or a union's.
  RecordBuilder& Record(uint8_t id, const RecordBuilder& record) { return Records(id, {record}); }
  RecordBuilder& Absent(uint8_t id);

  // An array's count is a field like any other, to be set before it.
  RecordBuilder& Records(uint8_t id, const std::vector<RecordBuilder>& records);
  RecordBuilder& Text(uint8_t id, const std::string& text, size_t alignment = 1);

  // Zero elements follow, up to a multiple of `padding`.
  template <typename T>
  RecordBuilder& Array(uint8_t id, std::vector<T> elements, size_t alignment, size_t padding = 1) {
    while (elements.size() % padding != 0) elements.emplace_back();
    const auto* bytes = reinterpret_cast<const uint8_t*>(elements.data());
    return Set(id, {{Bytes(bytes, bytes + elements.size() * sizeof(T)), alignment}});
  }

  // A root's two trailer fields, holding exactly `id`.
  RecordBuilder& ModelId(const std::string& id);

  RecordBuilder& Without(uint8_t id);

  // Adds the fields of `more` at the end, even those whose ids are there already.
  RecordBuilder& Then(const RecordBuilder& more);

  Bytes Encode() const;

  // For a root: the file, ending in a model id of `name` followed by the right fingerprint.
  Bytes EncodeWithFingerprint(const std::string& name) const;

 private:
  // Alignment counts from the start of the file, so padding waits until the file is put together.
  struct Chunk {
    Bytes bytes;
    size_t alignment = 1;
  };
  using Chunks = std::vector<Chunk>;

  template <typename T>
  RecordBuilder& Scalar(uint8_t id, T value) {
    return Array<T>(id, {value}, 1);
  }

  RecordBuilder& Set(uint8_t id, Chunks value);
  void AppendTo(Chunks* chunks) const;

  std::vector<uint16_t> header_words_;
  std::vector<std::pair<uint8_t, Chunks>> fields_;
};

// The same model with an empty id in place of the one that ends it, if one does, so that it still
// loads when it is changed.
Bytes WithoutModelId(Bytes file);

}  // namespace test
