/*
 * Checks a record reader that is driven by constexpr tables, in which each entry names a field id,
 * the member it fills and its encoding. Tree is the main subject, with Leaf and Strict nested in
 * it as records, array elements and union members. RecordBuilder produces the input, which tests
 * extend with Then to repeat fields or shorten with Cut to truncate them. The fixture's Read
 * parses the bytes into its arena and keeps both alive while a test looks at the result.
 */
#include "speech/dorix/memory/record.h"

#include <gmock/gmock.h>

#include "support/log_capture.h"
#include "support/record_builder.h"

namespace dorix {
namespace {

using test::RecordBuilder;

// The default of 7 tells a field that was left out from one that was merely zeroed.
struct Leaf {
  int16_t number = 7;
};
// Its one field is required, so an empty Strict is refused where an empty Leaf is accepted.
struct Strict {
  float level = 0;
};
// The values index the readers given to Union, so they must keep the order LeafRead, StrictRead.
// They take 32 bits in memory but one byte in the file.
enum Kind : uint32_t { kLeaf, kStrict };

// Has a field of every encoding.
struct Tree {
  Kind kind = kLeaf;
  uint64_t wide = 0;
  std::variant<Leaf, Strict> either;
  Leaf leaf;
  // Stays null when the record is absent, unlike leaf, which then holds its defaults.
  const Leaf* maybe = nullptr;
  int16_t num_items = 0;
  const Strict* items = nullptr;
  int16_t num_words = 0;
  // Points into the bytes that were read, not into the arena, so those bytes must outlive the
  // tree.
  const uint16_t* words = nullptr;
};

constexpr auto kLeafFields = Record<Leaf>("Leaf", Optional(1, "number", &Leaf::number));
constexpr auto kStrictFields = Record<Strict>("Strict", Required(1, "level", &Strict::level));

// Nested, Union and RecordArray take a reader as a function, so these two wrap the tables of the
// inner records.
Leaf* LeafRead(ByteBuffer* cursor, Leaf* out, bool* ok, MemoryArena* arena) {
  return kLeafFields.Read(cursor, out, ok, arena);
}
Strict* StrictRead(ByteBuffer* cursor, Strict* out, bool* ok, MemoryArena* arena) {
  return kStrictFields.Read(cursor, out, ok, arena);
}

// Three fields depend on another one: either picks its reader by kind, and items and words take
// their lengths from num_items and num_words. In the file, kind and num_items have to come before
// the field that needs them.
constexpr auto kTreeFields = VersionedRecord<Tree>(
    "Tree", 3,                                              //
    Optional(1, "kind", &Tree::kind, StoredAs<uint8_t>()),  //
    Optional(2, "wide", &Tree::wide),
    Optional(3, "either", &Tree::either, Union(&Tree::kind, LeafRead, StrictRead)),
    Optional(4, "leaf", &Tree::leaf, Nested(LeafRead)),
    Optional(5, "maybe", &Tree::maybe, Nested(LeafRead)),
    Optional(6, "num_items", &Tree::num_items),
    Optional(7, "items", &Tree::items, RecordArray(&Tree::num_items, StrictRead)),
    Optional(251, "num_words", &Tree::num_words),
    Optional(8, "words", &Tree::words, InPlace(&Tree::num_words, 8).PaddedTo(4)));

RecordBuilder NewTree() { return RecordBuilder::Versioned(3); }
RecordBuilder Level(float level) { return RecordBuilder().F32(1, level); }
// The encoded record has 16 bytes: the three words lie at bytes 8 to 13, and two bytes of padding
// follow. Cutting 1 byte therefore hits the padding, and cutting 3 hits the last word.
RecordBuilder WithWords() { return NewTree().I16(251, 3).Array<uint16_t>(8, {1, 2, 3}, 8, 4); }

test::Bytes Cut(const RecordBuilder& record, size_t bytes) {
  test::Bytes file = record.Encode();
  file.resize(file.size() - bytes);
  return file;
}

class Records : public ::testing::Test {
 protected:
  template <typename Table = decltype(kTreeFields)>
  const Tree* Read(test::Bytes bytes, const Table& table = kTreeFields) {
    // The bytes move into the fixture before the cursor is set on them, because the tree may point
    // into them after this method returns.
    bytes_ = std::move(bytes);
    cursor_ = ByteBufferForReading(bytes_.data(), bytes_.size());
    bool ok = false;
    // With no output object given, the reader takes the tree from the arena, and it lives as long
    // as the fixture.
    const Tree* tree = table.Read(&cursor_, nullptr, &ok, &arena_);
    // The flag and the pointer must agree, whichever way the read ends.
    EXPECT_EQ(ok, tree != nullptr);
    return tree;
  }

  test::Bytes bytes_;
  ByteBuffer cursor_;
  MemoryArena arena_;
};

TEST_F(Records, ReadsEveryEncoding) {
  const Tree* tree = Read(WithWords()
                              .U8(1, kStrict)
                              .U64(2, 0x8000000000000001)
                              .Record(3, Level(0.5f))
                              .Record(4, RecordBuilder().I16(1, -2))
                              .Record(5, RecordBuilder().I16(1, 9))
                              .I16(6, 2)
                              .Records(7, {Level(1), Level(2)})
                              .Encode());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(cursor_.pos, bytes_.size());
  // The array is used where it lies, at byte 8 of the file, without a copy.
  EXPECT_EQ(static_cast<const void*>(tree->words), &bytes_[8]);
  EXPECT_EQ(tree->words[2], 3);
  EXPECT_EQ(tree->wide, 0x8000000000000001);
  EXPECT_EQ(std::get<Strict>(tree->either).level, 0.5f);
  EXPECT_EQ(tree->leaf.number, -2);
  EXPECT_EQ(tree->maybe->number, 9);
  EXPECT_EQ(tree->items[1].level, 2);
}

TEST_F(Records, TheLastOccurrenceHoldsAndWhatIsLeftOutTakesItsDefault) {
  const RecordBuilder first = RecordBuilder().I16(1, 1);
  // The second occurrences undo the first: a count of 0 goes with an empty array, maybe becomes
  // absent, and the empty record puts the number of leaf back to 7 instead of keeping the 1.
  const RecordBuilder again = RecordBuilder().I16(251, 0).Text(8, "").Absent(5).Record(4, {});
  // The cut takes the field count of the last record, which is then empty.
  const Tree* tree = Read(Cut(WithWords().Record(4, first).Record(5, first).Then(again), 1));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->words, nullptr);
  EXPECT_EQ(tree->maybe, nullptr);
  EXPECT_EQ(tree->leaf.number, 7);
  // The field never occurs, so it gets the defaults of the type that the default kind selects.
  EXPECT_EQ(std::get<Leaf>(tree->either).number, 7);
}

TEST_F(Records, AUnionStaysAsItWasReadWhenItsTypeComesAgain) {
  const RecordBuilder strict = NewTree().U8(1, kStrict).Record(3, Level(2));
  const Tree* tree = Read(RecordBuilder(strict).Then(RecordBuilder().U8(1, kLeaf)).Encode());
  ASSERT_NE(tree, nullptr);
  // The kind now says Leaf while the variant still holds a Strict, so code that uses either has to
  // ask the variant and not the kind.
  EXPECT_EQ(tree->kind, kLeaf);
  EXPECT_EQ(std::get<Strict>(tree->either).level, 2);
}

TEST_F(Records, SaysWhyARecordIsRefusedUnlessSilent) {
  const std::string no_level = "level has not been set in Strict.\n";
  const std::string bad_kind = "Tree.kind is not a valid type for Tree.either";
  const std::string no_id =
      "read failed &field_id buffer.size 3 length 1 pos 3\n"
      "Missing field id in a Tree 0x3\n";
  // Each file is paired with the complete text it logs, the innermost failure first. In the cut
  // file with field 2, the value needs 8 bytes from position 4, up to byte 12, and only 11 are
  // left.
  const std::pair<test::Bytes, std::string> cases[] = {
      {{}, "Failed to read Tree's version number.\n"},
      {RecordBuilder::Versioned(4).Encode(), "Invalid version number for Tree.\n"},
      {{0, 3, 0}, no_id},
      {{2, 3, 0}, no_id},
      {NewTree().U8(0, 0).Encode(), "Unknown field id 0 in Tree\n"},
      {Cut(NewTree().U64(2, 0), 1),
       "read failed &read_target buffer.size 11 length 8 pos 4\nFailed to read Tree.wide at 0x4\n"},
      {Cut(NewTree().U8(1, 0), 1),
       "read failed &tmp buffer.size 4 length 1 pos 4\nFailed to read Tree.kind at 0x4\n"},
      {Cut(NewTree().U8(1, kStrict).Record(3, Level(0)), 1),
       "read failed obj->level buffer.size 11 length 4 pos 8\n"
       "Failed to read Strict.level at 0x8\nFailed to read Tree.either\n"},
      {Cut(NewTree().Absent(5), 1), "Failed to read Tree.maybe\n"},
      {NewTree().Record(3, {}).U8(1, kLeaf).Encode(),
       "kind has not been set yet, and it is a dependency for either.\n"},
      {NewTree().U8(1, 2).Encode(), bad_kind},
      {NewTree().U8(1, kLeaf).Record(3, {}).Then(RecordBuilder().U8(1, 2)).Encode(), bad_kind},
      {NewTree().U8(1, kStrict).Encode(), no_level + "Failed setting Tree.obj default\n"},
      {NewTree().Records(7, {}).I16(6, 0).Encode(),
       "num_items has not been set yet, and it is a dependency for items.\n"},
      {NewTree().I16(6, 2).Records(7, {Level(0), {}}).Encode(),
       no_level + "Failed to read element 1 of obj.items.\n"},
      {NewTree().I16(6, 30000).Records(7, {}).Encode(), "Failed to alloc Tree.items.\n"},
      {NewTree().I16(6, 1).Encode(), "Tree.items is shorter than its count.\n"},
      {WithWords().Then(RecordBuilder().I16(251, 5)).Encode(),
       "Tree.words is shorter than its count.\n"},
      {WithWords().Then(RecordBuilder().I16(251, -1)).Encode(),
       "Tree.words is shorter than its count.\n"},
      {Cut(WithWords(), 3),
       "skip failed obj->words buffer.size 13 length 6 pos 8\n"
       "Could not offset into loaded data for Tree.words\n"},
      {Cut(WithWords(), 1), "Padding on Tree.words is over the end of the source.\n"},
  };
  for (const auto& [bytes, message] : cases) {
    {
      // The inner scope ends this capture before the next one starts.
      const test::LogCapture log;
      EXPECT_EQ(Read(bytes), nullptr) << message;
      EXPECT_EQ(log.text(), message);
    }
    const test::LogCapture log;
    EXPECT_EQ(Read(bytes, kTreeFields.Silent()), nullptr);
    // Silent drops the messages of the table, which name Tree, but lines from the cursor, such as
    // a failed read, may still appear.
    EXPECT_THAT(log.text(), ::testing::Not(::testing::HasSubstr("Tree")));
  }
}

TEST_F(Records, ReportsAFullArena) {
  MemoryArena full = MemoryArenaFromBuffer(nullptr, 0);
  ByteBuffer empty;
  // Starts as true, so the failed read has to clear it.
  bool ok = true;
  const test::LogCapture log;
  EXPECT_EQ(LeafRead(&empty, nullptr, &ok, &full), nullptr);
  EXPECT_FALSE(ok);
  // Only the end is compared, because the arena may log its own refusal first.
  EXPECT_THAT(log.text(), ::testing::EndsWith("Failed to alloc Leaf.\n"));
}

}  // namespace
}  // namespace dorix
