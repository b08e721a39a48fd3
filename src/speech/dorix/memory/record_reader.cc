/*
 * Parses one tagged record at the cursor, while the record's table supplies the types. ReadHeader
 * takes the item count and checks the header words, SetFields hands over the slots, and
 * ReadFieldId makes the slot of the id it reads the current field, on which the value readers
 * work. The slots remember which fields came and how much an array holds, so CheckRequiredFields
 * and CheckArrayHolds can judge the record after its last field. Bounds are tested with Fits
 * before the cursor moves.
 */
#include "speech/dorix/memory/record_reader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/arithmetic.h"
#include "speech/dorix/memory/log.h"

namespace dorix {
namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "values are read as they are stored");

uint64_t ByteLength(uint64_t count, uint64_t element_size) {
  uint64_t bytes = 0;
  return __builtin_mul_overflow(count, element_size, &bytes) ? std::numeric_limits<uint64_t>::max()
                                                             : bytes;
}

// Subtracts instead of adding start and length, whose sum could wrap. With size 10 and start 8, a
// length of 3 fails because only 2 bytes are left.
bool Fits(const ByteBuffer& buffer, uint64_t start, uint64_t length) {
  return start <= buffer.size && length <= buffer.size - start;
}

}  // namespace

// With a count of 5, a padding of 4 and elements of 2 bytes, the count rounds up to 8 and the
// result is 16.
uint64_t ArrayShape::PaddedBytes() const {
  // Rounding up a count near 2^64 wraps to a small one.
  return ByteLength(std::max(count, RoundUp(count, padding)), element_size);
}

bool RecordReader::ReadHeader() {
  // A record that starts at the end of the buffer is empty.
  uint8_t num_fields = 0;
  Take(&num_fields, sizeof(num_fields));
  // With too few items for the header words this wraps, and the fields run into the buffer's end.
  fields_left_ = num_fields;

  uint16_t word = 0;
  if (format_.struct_info_hash) {
    // The stored count includes the header words: a count of 5 with both a hash and a version
    // leaves 3 fields.
    --fields_left_;
    // Nothing is logged here: in record.h it is RootRecord that gives a hash, and its records are
    // silent.
    if (!Take(&word, sizeof(word)) || word != *format_.struct_info_hash) return false;
  }
  if (format_.version_number) {
    --fields_left_;
    if (!Take(&word, sizeof(word))) {
      return Fail("Failed to read %s's version number.\n", format_.name);
    }
    if (word != *format_.version_number) {
      return Fail("Invalid version number for %s.\n", format_.name);
    }
  }
  return true;
}

void* RecordReader::AllocRecord(size_t size) const {
  void* record = MemoryArenaAlloc(arena_, kDefaultAlignment, size, false);
  if (record == nullptr) Fail("Failed to alloc %s.\n", format_.name);
  return record;
}

// Keeps pointers into the caller's array, which must outlive the reading of the fields. Has to
// come before the first ReadFieldId or SelectField.
void RecordReader::SetFields(FieldSlot* first, size_t count) {
  fields_begin_ = first;
  fields_end_ = first + count;
}

bool RecordReader::ReadFieldId() {
  --fields_left_;
  uint8_t id = 0;
  if (!Take(&id, sizeof(id))) {
    FailShortRead("", "&field_id", sizeof(id));
    return Fail("Missing field id in a %s 0x%x\n", format_.name,
                static_cast<uint32_t>(cursor_->pos));
  }
  // The id byte gives no length by which an unknown field could be skipped, so the whole record
  // fails.
  if (!SelectField(id)) return Fail("Unknown field id %d in %s\n", id, format_.name);
  // Set before the value is read. An id that comes twice is accepted, and its value is read again.
  field_->present = true;
  return true;
}

bool RecordReader::CheckRequiredFields() const {
  const FieldSlot* missing = std::find_if(fields_begin_, fields_end_, [](const FieldSlot& slot) {
    return slot.key.required && !slot.present;
  });
  return missing == fields_end_ ||
         Fail("%s has not been set in %s.\n", missing->key.name, format_.name);
}

// After a failed search the current field is the end of the slots, so field() must not be used
// then.
bool RecordReader::SelectField(uint8_t id) {
  field_ = std::find_if(fields_begin_, fields_end_,
                        [id](const FieldSlot& slot) { return slot.key.id == id; });
  return field_ != fields_end_;
}

// The flag is set when the dependency's id is read, so that field has to come earlier in the file.
// A default from the member initialiser does not count.
bool RecordReader::CheckDependency(const void* member) const {
  const FieldSlot& dependency = FieldAt(member);
  return dependency.present || Fail("%s has not been set yet, and it is a dependency for %s.\n",
                                    dependency.key.name, field_->key.name);
}

bool RecordReader::ReadScalar(ScalarKind kind, void* value, size_t width) {
  // A short read leaves the cursor where it was, so the messages below give the position at which
  // the value should start.
  if (Take(value, width)) return true;
  if (kind == ScalarKind::kFloat) {
    FailShortRead("obj->", field_->key.name, width);
  } else {
    FailShortRead("", kind == ScalarKind::kInteger ? "&read_target" : "&tmp", width);
  }
  return Fail("Failed to read %s.%s at 0x%x\n", format_.name, field_->key.name,
              static_cast<uint32_t>(cursor_->pos));
}

bool RecordReader::ReadPresence(bool* present) {
  if (!Fits(*cursor_, cursor_->pos, 1)) return FailNested();
  *present = cursor_->data[cursor_->pos] != kFieldAbsent;
  // Only the absence mark is consumed. Any other byte is left in place, because it is the nested
  // record's own item count, which ReadHeader takes.
  if (!*present) ++cursor_->pos;
  return true;
}

// Points into the buffer without copying. At position 5, with 3 elements of 2 bytes and an
// alignment and padding of 4, the array starts at 8, has 6 bytes of values, holds 8 and leaves the
// cursor at 16.
bool RecordReader::ReadInPlace(const ArrayShape& shape, void** elements) {
  *elements = nullptr;
  field_->held = shape.PaddedBytes();
  const size_t length = ByteLength(shape.count, shape.element_size);
  // An empty array does not even align the cursor.
  if (length == 0) return true;

  const size_t start = RoundUp(cursor_->pos, shape.alignment);
  if (!Fits(*cursor_, start, length)) {
    Fail("skip failed %s%s buffer.size %zu length %zu pos %zu\n", "obj->", field_->key.name,
         cursor_->size, length, start);
    return Fail("Could not offset into loaded data for %s.%s\n", format_.name, field_->key.name);
  }
  // The padded size is never less than the length, so passing this check also keeps the cursor's
  // new position within the buffer.
  if (!Fits(*cursor_, start, field_->held)) {
    return Fail("Padding on %s.%s is over the end of the source.\n", format_.name,
                field_->key.name);
  }
  *elements = cursor_->data + start;
  cursor_->pos = start + field_->held;
  return true;
}

bool RecordReader::AllocRecordArray(uint64_t count, size_t element_size, void** elements) {
  *elements = nullptr;
  // Counted in records here but in bytes by ReadInPlace; CheckArrayHolds has to be given the same
  // unit.
  field_->held = count;
  if (count == 0) return true;
  // A stored record takes a byte at least, so a small file cannot ask for a huge array.
  if (count <= cursor_->size) {
    *elements = MemoryArenaAlloc(arena_, kDefaultAlignment, count * element_size, false);
  }
  return *elements != nullptr || Fail("Failed to alloc %s.%s.\n", format_.name, field_->key.name);
}

// Catches a count that was raised after its array was read: an array read with 2 records fails if
// the count is later 9. A field that never came holds 0, so a size above 0 fails too.
bool RecordReader::CheckArrayHolds(uint64_t size) const {
  return size <= field_->held ||
         Fail("%s.%s is shorter than its count.\n", format_.name, field_->key.name);
}

bool RecordReader::FailNested() const {
  return Fail("Failed to read %s.%s\n", format_.name, field_->key.name);
}

bool RecordReader::FailDefault() const {
  return Fail("Failed setting %s.%s default\n", format_.name, "obj");
}

bool RecordReader::FailElement(uint64_t index) const {
  return Fail("Failed to read element %d of %s.%s.\n", static_cast<int>(index), "obj",
              field_->key.name);
}

// Returns false in every case, so a caller can log and fail in one expression. Messages longer
// than 255 characters are cut.
bool RecordReader::Fail(const char* format, ...) const {
  if (format_.silent) return false;
  char message[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof(message), format, arguments);
  va_end(arguments);
  LogError("%s", message);
  return false;
}

bool RecordReader::FailShortRead(const char* prefix, const char* target, size_t width) const {
  return Fail("read failed %s%s buffer.size %zu length %zu pos %zu\n", prefix, target,
              cursor_->size, width, cursor_->pos);
}

bool RecordReader::FailUnionType(const void* type_member) const {
  return Fail("%s.%s is not a valid type for %s.%s", format_.name, FieldAt(type_member).key.name,
              format_.name, field_->key.name);
}

// Takes the whole value or nothing. The copy also allows for values that are not aligned in the
// buffer.
bool RecordReader::Take(void* value, size_t width) {
  if (!Fits(*cursor_, cursor_->pos, width)) return false;
  std::memcpy(value, cursor_->data + cursor_->pos, width);
  cursor_->pos += width;
  return true;
}

// Finds a slot by the address of its member, so `member` must lie in the record being read and be
// listed in its table.
const FieldSlot& RecordReader::FieldAt(const void* member) const {
  const FieldSlot* found =
      std::find_if(fields_begin_, fields_end_,
                   [member](const FieldSlot& slot) { return slot.member == member; });
  CHECK_TRUE(found != fields_end_);
  return *found;
}

}  // namespace dorix
