// The ways in which a field of a record can be stored, for the tables of record.h.
//
// An encoding has two functions: Read, called each time the field occurs, and Finish, called once
// after the record's last field, whether this one occurred or not.

#pragma once

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <variant>

#include "speech/dorix/memory/record_reader.h"

namespace dorix {

// Every record type T has such a function, named TRead. It fills `out`, or a new record from the
// arena when `out` is null, and returns it; on failure it returns null. `*ok` says the same.
template <typename T>
using RecordReadFunction = T* (*)(ByteBuffer* cursor, T* out, bool* ok, MemoryArena* arena);

// A number or an enumeration that the file holds as a `Stored`. Needed only where that differs from
// the member's type, or where a short read is worded as that of another `kind`.
template <typename Stored>
struct StoredAs {
  std::optional<ScalarKind> kind{};

  template <typename T, typename Member>
  bool Read(RecordReader& reader, T& /*record*/, Member& member) const {
    constexpr ScalarKind kMemberKind = std::is_enum_v<Member>             ? ScalarKind::kEnumeration
                                       : std::is_floating_point_v<Member> ? ScalarKind::kFloat
                                                                          : ScalarKind::kInteger;
    static_assert(std::is_arithmetic_v<Stored> || std::is_enum_v<Stored>, "name an encoding");
    static_assert(!std::is_same_v<Stored, bool>, "say how wide the flag is in the file");
    Stored value{};
    if (!reader.ReadScalar(kind.value_or(kMemberKind), &value, sizeof(value))) return false;
    member = static_cast<Member>(value);
    return true;
  }

  template <typename T, typename Member>
  bool Finish(RecordReader& /*reader*/, T& /*record*/, Member& /*member*/) const {
    return true;
  }
};

// A record inside another. With a member of its type it is read inline, and takes its own defaults
// when the field is left out. With a pointer member it is optional: kFieldAbsent gives null.
template <typename Inner>
class Nested {
 public:
  constexpr explicit Nested(RecordReadFunction<Inner> read) : read_(read) {}

  template <typename T>
  bool Read(RecordReader& reader, T& /*record*/, Inner& member) const {
    return ReadFrom(reader.cursor(), reader, &member) != nullptr || reader.FailNested();
  }

  template <typename T, typename Pointee>
  bool Read(RecordReader& reader, T& /*record*/, Pointee*& member) const {
    bool present = false;
    if (!reader.ReadPresence(&present)) return false;
    member = present ? ReadFrom(reader.cursor(), reader, nullptr) : nullptr;
    return !present || member != nullptr || reader.FailNested();
  }

  template <typename T, typename Member>
  bool Finish(RecordReader& reader, T& /*record*/, Member& member) const {
    if constexpr (std::is_pointer_v<Member>) {
      return true;
    } else {
      ByteBuffer empty{};
      return reader.field().present || ReadFrom(&empty, reader, &member) != nullptr ||
             reader.FailDefault();
    }
  }

 private:
  Inner* ReadFrom(ByteBuffer* cursor, const RecordReader& reader, Inner* out) const {
    bool ok = false;
    return read_(cursor, out, &ok, reader.arena());
  }

  RecordReadFunction<Inner> read_;
};

// A std::variant of records. The earlier field `type` gives the index of the one that is stored. It
// may be given again afterwards, so the record's user has to ask the variant what it holds.
template <typename T, typename Type, typename... Kinds>
class Union {
 public:
  constexpr explicit Union(Type T::*type, RecordReadFunction<Kinds>... reads)
      : type_(type), kinds_(Nested<Kinds>(reads)...) {}

  bool Read(RecordReader& reader, T& record, std::variant<Kinds...>& member) const {
    return reader.CheckDependency(&(record.*type_)) &&
           Select(reader, record, member,
                  [&](const auto& kind, auto& value) { return kind.Read(reader, record, value); });
  }

  bool Finish(RecordReader& reader, T& record, std::variant<Kinds...>& member) const {
    if (reader.field().present) return SelectsAKind(reader, record);
    return Select(reader, record, member, [&](const auto& kind, auto& value) {
      return kind.Finish(reader, record, value);
    });
  }

 private:
  bool SelectsAKind(const RecordReader& reader, const T& record) const {
    return static_cast<uint64_t>(record.*type_) < sizeof...(Kinds) ||
           reader.FailUnionType(&(record.*type_));
  }

  template <typename Fill>
  bool Select(RecordReader& reader, T& record, std::variant<Kinds...>& member, Fill fill) const {
    const auto type = static_cast<uint64_t>(record.*type_);
    uint64_t index = 0;
    return SelectsAKind(reader, record) &&
           ((index++ == type &&
             fill(std::get<Nested<Kinds>>(kinds_), member.template emplace<Kinds>())) ||
            ...);
  }

  Type T::*type_;
  std::tuple<Nested<Kinds>...> kinds_;
};

// As many records as the earlier field `count` says, read into an array from the arena.
template <typename T, typename Count, typename Element>
class RecordArray {
 public:
  constexpr RecordArray(Count T::*count, RecordReadFunction<Element> read)
      : count_(count), read_(read) {}

  template <typename Pointee>
  bool Read(RecordReader& reader, T& record, Pointee*& member) const {
    const auto count = static_cast<uint64_t>(record.*count_);
    void* storage = nullptr;
    if (!reader.CheckDependency(&(record.*count_)) ||
        !reader.AllocRecordArray(count, sizeof(Element), &storage)) {
      return false;
    }
    auto* elements = static_cast<Element*>(storage);
    member = elements;
    for (uint64_t i = 0; i < count; ++i) {
      bool ok = false;
      read_(reader.cursor(), elements + i, &ok, reader.arena());
      if (!ok) return reader.FailElement(i);
    }
    return true;
  }

  template <typename Pointee>
  bool Finish(RecordReader& reader, T& record, Pointee*& /*member*/) const {
    return reader.CheckArrayHolds(static_cast<uint64_t>(record.*count_));
  }

 private:
  Count T::*count_;
  RecordReadFunction<Element> read_;
};

// As many raw elements as the earlier field `count` says. The member points into the loaded bytes.
template <typename T, typename Count>
class InPlace {
 public:
  constexpr InPlace(Count T::*count, uint8_t alignment) : count_(count), alignment_(alignment) {}

  // Spare elements follow, up to a multiple of `elements`.
  constexpr InPlace PaddedTo(uint8_t elements) const {
    InPlace copy = *this;
    copy.padding_ = elements;
    return copy;
  }

  // An earlier field gives the bytes of an element, whatever type the member points to. The count
  // is then no guide to what may be read, and `held_bytes` gets that, spare elements included.
  constexpr InPlace ElementSizeIn(uint8_t T::*element_size, size_t T::*held_bytes) const {
    InPlace copy = *this;
    copy.element_size_ = element_size;
    copy.held_bytes_ = held_bytes;
    return copy;
  }

  // A count beyond the array, which was left out or came before it, is cut down to the array.
  // Otherwise it fails the record.
  constexpr InPlace CuttingItsCount() const {
    InPlace copy = *this;
    copy.cuts_count_ = true;
    return copy;
  }

  template <typename Element>
  bool Read(RecordReader& reader, T& record, Element*& member) const {
    void* elements = nullptr;
    const bool ok = reader.CheckDependency(&(record.*count_)) &&
                    (!element_size_ || reader.CheckDependency(&(record.*element_size_))) &&
                    reader.ReadInPlace(Shape(record, sizeof(Element)), &elements);
    member = static_cast<Element*>(elements);
    return ok;
  }

  template <typename Element>
  bool Finish(RecordReader& reader, T& record, Element*& member) const {
    const uint64_t held = reader.field().held;
    const ArrayShape shape = Shape(record, sizeof(Element));
    if (held_bytes_) {
      record.*held_bytes_ = held;
      return true;
    }
    if (cuts_count_) {
      record.*count_ = static_cast<Count>(std::min(shape.count, held / shape.element_size));
    } else if (!reader.CheckArrayHolds(shape.PaddedBytes())) {
      return false;
    }
    // A count that ends at 0 leaves no array, as one of 0 does when it comes first.
    if (record.*count_ == 0) member = nullptr;
    return true;
  }

 private:
  ArrayShape Shape(const T& record, size_t member_element_size) const {
    return {static_cast<uint64_t>(record.*count_),
            element_size_ ? record.*element_size_ : member_element_size, alignment_, padding_};
  }

  Count T::*count_;
  uint8_t T::*element_size_ = nullptr;
  size_t T::*held_bytes_ = nullptr;
  uint8_t alignment_;
  uint8_t padding_ = 1;
  bool cuts_count_ = false;
};

}  // namespace dorix
