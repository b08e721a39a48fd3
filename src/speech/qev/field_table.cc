/*
 * Turns a list of field declarations into a reader for one type of record. Each declaration goes
 * through Add, which stores a function that reads the field and ties its id to its place in the
 * table; sizes, arrays and matrices also add final checks. Read then takes ids from the stream in
 * whatever order they come, as long as dependencies come first, and runs the checks after the last
 * field. The stored functions point into the record and ask for sizes at the time of reading, so
 * the record must stay where it is. What one read has seen is kept in a Progress, not in the
 * table.
 */
#include "speech/qev/field_table.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/check.h"
#include "base/logging.h"
#include "speech/dorix/data/log.h"
#include "speech/qev/flush_tiny.h"

namespace qev {
namespace {

using speech_data::FailWith;
using speech_data::InputStream;

// A record takes no more memory than this for each field of its table, also after an upgrade.
constexpr int64_t kBytesPerField = 24;

// The signs are tested first because two negative factors would otherwise look valid: -2 and -3
// give -1, not 6. A product such as 2^40 * 2^40 becomes the largest int64.
int64_t MultiplyCounts(int64_t a, int64_t b) {
  if (a < 0 || b < 0) return -1;
  int64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<int64_t>::max() : product;
}

void Append(const std::vector<const char*>& names, std::vector<const char*>* list) {
  list->insert(list->end(), names.begin(), names.end());
}

bool ReadOptionalMatrix(InputStream* stream, int64_t size, std::unique_ptr<QevMatrix>* matrix) {
  // A zero byte stands for no matrix and is consumed here. Another value is only peeked at, so the
  // matrix's own Read still finds it.
  if (stream->Peek() == 0) {
    matrix->reset();
    return stream->Skip(1);
  }
  // A field may come twice in a stream; the second then reads into the matrix that is already
  // there.
  if (*matrix == nullptr) *matrix = std::make_unique<QevMatrix>();
  return (*matrix)->Read(stream, size);
}

// The array grows with what the stream delivers, so an absurd count costs nothing.
bool ReadMatrices(InputStream* stream, int64_t count, int64_t size,
                  std::vector<QevMatrix>* matrices) {
  // Starts over when the field is repeated, so that the matrices of two reads do not add up.
  matrices->clear();
  for (int64_t i = 0; i < count; ++i) {
    if (!matrices->emplace_back().Read(stream, size)) return false;
  }
  return true;
}

// A matrix is read with the size of that moment. If a size field comes again afterwards, say 5
// after a matrix of 4 values, this finds the difference.
bool CheckMatrixSize(const std::string& name, const QevMatrix& matrix, int64_t size) {
  if (matrix.size() == size) return true;
  return FailWith("%s no longer matches its size expression.", name.c_str());
}

}  // namespace

Count operator*(const Count& a, const Count& b) {
  // The functions of both factors are copied, so the product may outlive them. Its value is worked
  // out at each call, from the members as they then are.
  Count product{[a = a.value, b = b.value] { return MultiplyCounts(a(), b()); }, a.dependencies,
                a.text + " * " + b.text};
  Append(b.dependencies, &product.dependencies);
  return product;
}

FieldTable::Field& FieldTable::Add(uint8_t id, std::string_view name, Presence presence,
                                   Reader read) {
  // Leaves 254 as the highest index, since 255 marks an id without a field and Present has 255
  // bits.
  CHECK_LT(fields_.size(), size_t{kNoField});
  CHECK_EQ(index_by_id_[id], kNoField) << "in " << record_name_;
  index_by_id_[id] = static_cast<uint8_t>(fields_.size());
  // The reference holds until the next Add, which may move the fields.
  Field& field = fields_.emplace_back();
  field.name = name;
  field.presence = presence;
  field.read = std::move(read);
  return field;
}

// A dependency is always listed before the fields that need it.
void FieldTable::AddDependencies(const std::vector<const char*>& names, Field* field) const {
  for (const char* const name : names) {
    const auto is_named = [&](const Field& other) { return other.name == name; };
    const auto dependency = std::find_if(fields_.begin(), fields_.end(), is_named);
    // A wrong name or order in a table stops the program while the table is built, before a stream
    // is read.
    CHECK(dependency != fields_.end()) << name << " in " << record_name_;
    field->dependencies.push_back(static_cast<uint8_t>(dependency - fields_.begin()));
  }
}

void FieldTable::AddScalar(uint8_t id, std::string_view name, void* member, size_t width,
                           Presence presence) {
  // The bytes of the stream go into the member unchanged, which gives the right number on a
  // little-endian machine.
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
  Add(id, name, presence, [=](InputStream* stream) { return stream->Read(member, width); });
}

void FieldTable::Flag(uint8_t id, std::string_view name, bool* member) {
  Add(id, name, Presence::kOptional, [member](InputStream* stream) {
    // Read into a byte first, because a bool may hold nothing but 0 or 1 while the stream may
    // deliver any value.
    uint8_t byte = 0;
    if (!stream->Read(&byte, 1)) return false;
    *member = byte != 0;
    return true;
  });
}

void FieldTable::Version(uint8_t id, uint16_t* member, uint16_t when_absent) {
  // Stored instead of run here, since a table can serve many reads and each needs the default set
  // again before its fields.
  starts_.emplace_back([member, when_absent] { *member = when_absent; });
  Scalar(id, "version", member);
}

Count FieldTable::MarkLastAsSize(const char* name, const std::function<int64_t()>& value) {
  // Must directly follow the Add of the size, which is the last field at that point. The check
  // also covers a value that the stream left at its default.
  fields_.back().final_checks.emplace_back([value](const Field& field, bool /*present*/) {
    return value() >= 0 || FailWith("%s is negative.", field.name.c_str());
  });
  return {value, {name}, std::string("this->") + name};
}

void FieldTable::AddArray(uint8_t id, std::string_view name, const Count& count, Presence presence,
                          std::function<bool(InputStream*, int64_t)> read,
                          std::function<int64_t()> length) {
  Field& added =
      Add(id, name, presence, [count = count.value, read = std::move(read)](InputStream* stream) {
        // The count is asked for when the array arrives, so a negative one is refused before read
        // sees it.
        return count() >= 0 ? read(stream, count())
                            : FailWith("The count of an array is negative.");
      });
  AddDependencies(count.dependencies, &added);
  added.final_checks.emplace_back([count = count.value, text = count.text,
                                   length = std::move(length)](const Field& field, bool present) {
    // A longer array passes, as when a count of 4 is followed by the array and then by a count of
    // 3. An absent array passes if its count is 0. A negative count passes too, but one that comes
    // from a Size field fails that field's own check.
    if (length() >= count()) return true;
    if (present) return FailWith("%s is shorter than its count.", field.name.c_str());
    LOG(ERROR) << "Check failed: 0 == (" << text << ") (0 vs. " << count() << ") ";
    return false;
  });
}

void FieldTable::AddPrimitiveArray(uint8_t id, std::string_view name, AlignedBytes* member,
                                   size_t element_size, bool floats, const Count& count,
                                   Presence presence) {
  AddArray(
      id, name, count, presence,
      [=](InputStream* stream, int64_t n) {
        // n is not negative here, as AddArray has tested it, and the values are flushed in place
        // once they have all arrived.
        if (!member->Read(stream, n, element_size)) return false;
        if (floats) FlushTiny(static_cast<float*>(member->bytes()), n);
        return true;
      },
      [=] { return static_cast<int64_t>(member->byte_size() / element_size); });
}

void FieldTable::Matrix(uint8_t id, std::string_view name, std::unique_ptr<QevMatrix>* member,
                        const Count& size) {
  Field& added = Add(id, name, Presence::kOptional, [member, size = size.value](InputStream* in) {
    return ReadOptionalMatrix(in, size(), member);
  });
  AddDependencies(size.dependencies, &added);
  added.final_checks.emplace_back(
      [member, size = size.value](const Field& field, bool /*present*/) {
        // A matrix that is absent passes whatever the size is.
        return *member == nullptr || CheckMatrixSize(field.name, **member, size());
      });
}

void FieldTable::Matrices(uint8_t id, std::string_view name, std::vector<QevMatrix>* member,
                          const Count& count, const Count& size) {
  AddArray(
      id, name, count, Presence::kOptional,
      [member, size = size.value](InputStream* stream, int64_t n) {
        return ReadMatrices(stream, n, size(), member);
      },
      [member] { return static_cast<int64_t>(member->size()); });
  // AddArray has just added this field with the dependencies of count; those of size are joined to
  // them.
  Field& added = fields_.back();
  AddDependencies(size.dependencies, &added);
  added.final_checks.emplace_back(
      [member, count = count.value, size = size.value](const Field& field, bool /*present*/) {
        // Indexing up to count stays in range because the length check of AddArray is earlier in
        // the list, and Finish stops at the first check that fails.
        for (int64_t i = 0; i < count(); ++i) {
          if (!CheckMatrixSize(field.name, (*member)[i], size())) return false;
        }
        return true;
      });
}

void FieldTable::Nested(uint8_t id, std::string_view name, Reader read,
                        const std::vector<const char*>& dependencies) {
  // Declared optional although it is required, so that Finish passes over its general message and
  // the check below gives its own.
  Field& added = Add(id, name, Presence::kOptional, std::move(read));
  AddDependencies(dependencies, &added);
  added.read_logs_failure = true;
  // The format has no way to give a record a default.
  added.final_checks.emplace_back([](const Field& /*field*/, bool present) {
    return present || FailWith("Not implemented yet");
  });
}

void FieldTable::Union(uint8_t id, std::string_view name, Reader read, const Count& kind) {
  // Progress has room for the kind of one union, so a table may hold no second one.
  CHECK(std::none_of(fields_.begin(), fields_.end(),
                     [](const Field& field) { return field.kind != nullptr; }));
  Nested(id, name, std::move(read), kind.dependencies);
  fields_.back().kind = kind.value;
}

bool FieldTable::Read(InputStream* stream) const {
  // The total is kept in the stream and not reset here, so it grows with each record read from it:
  // a table of 10 fields adds 240 bytes. It is tested before the record is read.
  stream->record_bytes += kBytesPerField * fields_.size();
  if (stream->record_bytes > kMaxRecordBytes)
    return FailWith("The description has too many records.");

  for (const auto& start : starts_) start();
  uint8_t field_count = 0;
  if (!stream->Read(&field_count, 1)) {
    return FailWith("Failed to read field_count for %s", record_name_);
  }
  Progress progress;
  // The count is of entries in the stream, not of fields in the table, so repeated fields count
  // each time.
  for (int i = 0; i < field_count; ++i) {
    if (!ReadField(stream, &progress)) return false;
  }
  for (size_t index = 0; index < fields_.size(); ++index) {
    if (!Finish(fields_[index], progress, progress.present[index])) return false;
  }
  return true;
}

bool FieldTable::ReadField(InputStream* stream, Progress* progress) const {
  uint8_t id = 0;
  if (!stream->Read(&id, 1)) return FailWith("Failed to read field_id for %s", record_name_);
  const uint8_t index = index_by_id_[id];
  // Nothing between the id and the value tells how long the value is, so an unknown field cannot
  // be skipped and ends the read.
  if (index == kNoField) return FailWith("Unknown field id %d in %s\n", id, record_name_);
  const Field& field = fields_[index];
  if (!HasDependencies(field, progress->present)) return false;
  const bool read = field.read(stream);
  progress->present[index] = read;
  // Noted as soon as the union is read, for Finish to compare with the kind at the end.
  if (read && field.kind != nullptr) progress->kind_read = field.kind();
  if (read || field.read_logs_failure) return read;
  return FailWith("Failed to read %s", field.name.c_str());
}

bool FieldTable::HasDependencies(const Field& field, const Present& present) const {
  for (const uint8_t dependency : field.dependencies) {
    // The dependency must have come in the stream; a default value in the member is not enough.
    if (!present[dependency]) {
      return FailWith("%s has not been set yet, but is a dependency for %s.",
                      fields_[dependency].name.c_str(), field.name.c_str());
    }
  }
  return true;
}

bool FieldTable::Finish(const Field& field, const Progress& progress, bool present) const {
  if (field.presence == Presence::kRequired && !present) {
    return FailWith("%s has not been set yet.", field.name.c_str());
  }
  for (const auto& check : field.final_checks) {
    if (!check(field, present)) return false;
  }
  // Catches a kind field that is repeated after the union: if it said 2 when the union was read
  // and says 3 now, the record held is of the wrong kind. The message names the first dependency,
  // so a union's kind needs at least one.
  if (present && field.kind != nullptr && field.kind() != progress.kind_read) {
    return FailWith("%s has changed since %s was read.",
                    fields_[field.dependencies.front()].name.c_str(), field.name.c_str());
  }
  return true;
}

}  // namespace qev
