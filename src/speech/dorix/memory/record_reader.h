// The rules and messages of the tagged record format (docs/formats.md), free of any record's type.
// Records do not use this directly: they declare a table (record.h), which drives it.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "speech/dorix/memory/byte_buffer.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

// Stands in place of an optional record that is not there.
inline constexpr uint8_t kFieldAbsent = 0xFF;

struct RecordFormat {
  const char* name = "";
  std::optional<uint16_t> struct_info_hash{};
  std::optional<uint16_t> version_number{};
  bool silent = false;
};

struct FieldKey {
  uint8_t id;
  const char* name;
  bool required;
};

// What is known about one field while its record is being read.
struct FieldSlot {
  FieldKey key;
  const void* member;
  bool present = false;
  // What an array holds: its records, or its bytes if it is in place. Its count may be given again
  // afterwards.
  uint64_t held = 0;
};

// Only decides how a short read is worded.
enum class ScalarKind : uint8_t { kInteger, kFloat, kEnumeration };

struct ArrayShape {
  uint64_t count;
  uint64_t element_size;
  uint64_t alignment;
  uint64_t padding;  // Spare elements follow up to a multiple of this.

  // Saturates, so that an absurd count is simply too long.
  uint64_t PaddedBytes() const;
};

// Reads one record. Every function that can fail has logged why when it returns false or null.
class RecordReader {
 public:
  RecordReader(const RecordFormat& format, ByteBuffer* cursor, MemoryArena* arena)
      : format_(format), cursor_(cursor), arena_(arena) {}

  ByteBuffer* cursor() const { return cursor_; }
  MemoryArena* arena() const { return arena_; }

  // The steps of a record, in order.
  bool ReadHeader();
  void* AllocRecord(size_t size) const;
  void SetFields(FieldSlot* first, size_t count);
  bool HasMoreFields() const { return fields_left_ != 0; }
  bool ReadFieldId();
  bool CheckRequiredFields() const;

  // The rest concerns the current field: the one whose id was read or selected last.
  bool SelectField(uint8_t id);
  const FieldSlot& field() const { return *field_; }

  // `member` is that of the field which gives this one's count, element size or type.
  bool CheckDependency(const void* member) const;

  bool ReadScalar(ScalarKind kind, void* value, size_t width);
  bool ReadPresence(bool* present);
  bool ReadInPlace(const ArrayShape& shape, void** elements);
  bool AllocRecordArray(uint64_t count, size_t element_size, void** elements);

  // Once all fields are read: an array still has the size that its count gives.
  bool CheckArrayHolds(uint64_t size) const;

  // These log why a nested record cannot be had, and return false.
  bool FailUnionType(const void* type_member) const;
  bool FailNested() const;
  bool FailDefault() const;
  bool FailElement(uint64_t index) const;

 private:
  bool Fail(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  bool FailShortRead(const char* prefix, const char* target, size_t width) const;
  bool Take(void* value, size_t width);
  const FieldSlot& FieldAt(const void* member) const;

  const RecordFormat& format_;
  ByteBuffer* cursor_;
  MemoryArena* arena_;
  uint64_t fields_left_ = 0;
  FieldSlot* fields_begin_ = nullptr;
  FieldSlot* fields_end_ = nullptr;
  FieldSlot* field_ = nullptr;
};

}  // namespace dorix
