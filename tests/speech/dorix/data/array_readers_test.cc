/*
 * Checks the readers that turn a stream into aligned arrays of primitives, arrays of structs and
 * arrays of struct pointers. The streams hold bytes equal to their positions, so the values in an
 * array tell where in the stream they came from. Counts that the stream cannot back, negative ones
 * and overflowing ones must fail with a logged reason. The last test runs all three readers again
 * while allocations fail.
 */
#include <gmock/gmock.h>

#include <numeric>

#include "speech/dorix/data/buffer_input_stream.h"
#include "speech/dorix/data/data_struct.h"
#include "speech/dorix/data/primitive_array.h"
#include "support/allocation_probe.h"
#include "support/files.h"
#include "support/log_capture.h"

namespace speech_data {
namespace {

using testing::EndsWith;

// Each byte is its own position.
BufferInputStream CountingStream(size_t size, size_t position = 0) {
  // Static, because the returned stream reads from this array after the function has ended. Each
  // call writes the same values, so streams made earlier are not disturbed. Sizes must not exceed
  // 64.
  static uint8_t bytes[64];
  std::iota(std::begin(bytes), std::end(bytes), 0);
  BufferInputStream stream(bytes, size);
  stream.Skip(position);
  return stream;
}

// The array's first element is aligned to 16, not the elements before it. In the fourth case the
// stream stands at 13 and two preceding elements take 4 bytes, so the array starts at 32 and
// reading at 28. In the third, 3 elements are padded to 4: the stream moves on to 8, but memory
// holds zeros there, not the stream's 6 and 7.
TEST(PrimitiveArray, IsAlignedAndPaddedInTheStreamAndInMemory) {
  const struct {
    size_t start, count, preceding, padding;
    test::Bytes expected;  // Elements of two bytes, from the first preceding one on.
    size_t end;
  } cases[] = {
      {5, 2, 0, 1, {16, 17, 18, 19}, 20},
      {32, 1, 0, 1, {32, 33}, 34},
      {0, 3, 0, 4, {0, 1, 2, 3, 4, 5, 0, 0}, 8},
      {13, 1, 2, 1, {28, 29, 30, 31, 32, 33}, 34},
      {5, 0, 0, 4, {}, 5},
  };
  for (const auto& [start, count, preceding, padding, expected, end] : cases) {
    BufferInputStream stream = CountingStream(end, start);
    // Starts as a non-null pointer, so a null result proves that the reader wrote it.
    void* array = &stream;
    ASSERT_TRUE(ReadPrimitiveArray(&stream, &array, count, 2, 16, preceding, padding)) << start;
    EXPECT_EQ(array == nullptr, count == 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(array) % 16, 0);
    const uint8_t* const first = static_cast<uint8_t*>(array) - 2 * preceding;
    EXPECT_EQ(test::Bytes(first, first + expected.size()), expected);
    EXPECT_EQ(stream.Position(), end);
    // Needs the same alignment and the same number of preceding bytes as the read.
    AlignedFree(&array, 16, 2 * preceding);
    EXPECT_EQ(array, nullptr);
  }
}

// Each read starts at 5 with elements of 4 bytes. Reaching 16 takes 11 bytes, and 15 - 5 leaves
// 10. Three elements then end at 28, beyond 27. With 31 bytes they fit, but the padding up to 32
// does not. The count 2^62 times 4 wraps to 0 in 64 bits, so an unchecked product would pass for
// an empty read.
TEST(PrimitiveArray, ThatTheStreamCannotBackTakesNoMemory) {
  constexpr char kShort[] = "Failed to read in primitive array.";
  const struct {
    size_t size;
    int64_t count;
    const char* message;
  } cases[] = {
      {15, 1, "Failed to skip 11 bytes"},
      {27, 3, kShort},
      {31, 3, "Failed to skip 4 bytes of padding"},
      {64, -1, kShort},
      {64, int64_t{1} << 62, kShort},
      {64, INT64_MAX, kShort},
  };
  for (const auto& [size, count, message] : cases) {
    const test::LogCapture log;
    BufferInputStream stream = CountingStream(size, 5);
    void* array = &stream;
    EXPECT_FALSE(ReadPrimitiveArray(&stream, &array, count, 4, 16, 0, 4));
    EXPECT_EQ(array, nullptr);
    EXPECT_THAT(log.text(), EndsWith(message));
  }
}

struct Pair : DataStruct {
  bool Read(InputStream* stream) override { return stream->Read(bytes, 2); }
  // The value 99 marks an element that was constructed but never read.
  uint8_t bytes[2] = {99, 99};
};

// The first byte of each of four records, read as `count` of them with a padding of 4; -1 for a
// null entry. Empty when the read fails.
std::vector<int> ReadPairs(bool as_pointers, InputStream* stream, int64_t count) {
  const AutoDataStructHelper<Pair> helper;
  DataStruct* array = nullptr;
  DataStruct** pointers = nullptr;
  int firsts[4] = {};
  const bool ok = as_pointers ? ReadStructPointerArray(stream, &pointers, count, 4, helper)
                              : ReadStructArray(stream, &array, count, 4, helper);
  // Runs after a failed read too, so a reader must leave either null or four entries behind.
  for (int i = 0; i < 4; ++i) {
    // The cast comes before the index, as elements are spaced by the size of Pair, not of
    // DataStruct.
    if (array != nullptr) firsts[i] = static_cast<Pair*>(array)[i].bytes[0];
    if (pointers == nullptr) continue;
    firsts[i] = pointers[i] != nullptr ? static_cast<Pair*>(pointers[i])->bytes[0] : -1;
    delete pointers[i];
  }
  // Left to the helper, because delete[] through a DataStruct pointer is undefined for an array of
  // Pair.
  helper.DeleteArray(&array);
  delete[] pointers;
  return ok ? std::vector<int>(firsts, firsts + 4) : std::vector<int>();
}

TEST(StructArrays, ReadTheirCountOrSayWhyNot) {
  for (const bool as_pointers : {false, true}) {
    BufferInputStream stream = CountingStream(6);
    // Four zeros mean that no array was made; a padded one would show 99 or -1. Nothing is
    // consumed either, so the next read starts at byte 0.
    EXPECT_THAT(ReadPairs(as_pointers, &stream, 0), testing::ElementsAre(0, 0, 0, 0));
    EXPECT_THAT(ReadPairs(as_pointers, &stream, 3),
                testing::ElementsAre(0, 2, 4, as_pointers ? -1 : 99));

    // Four pairs need 8 bytes of the 6, so the read fails at its last element. A count of 7
    // exceeds even the number of bytes left and is refused before any element is read.
    for (const auto& [count, message] :
         {std::pair<int64_t, const char*>{4, "element 3 of a struct array"},
          {7, "Failed to allocate array"},
          {-1, "Failed to allocate array"},
          {INT64_MAX, "Failed to allocate array"}}) {
      const test::LogCapture log;
      stream = CountingStream(6);
      EXPECT_THAT(ReadPairs(as_pointers, &stream, count), testing::IsEmpty());
      EXPECT_THAT(log.text(), EndsWith(message));
    }
  }
}

TEST(ArrayReaders, SurviveEachFailedAllocation) {
  test::ExpectCleanAllocationFailures([] {
    BufferInputStream stream = CountingStream(64);
    void* array = nullptr;
    const bool ok = ReadPrimitiveArray(&stream, &array, 4, 4, 16, 0, 1);
    // Runs whether or not the read succeeded, so that a block still held afterwards is the
    // readers' doing.
    AlignedFree(&array, 16, 0);
    return ok && !ReadPairs(false, &stream, 3).empty() && !ReadPairs(true, &stream, 3).empty();
  });
}

}  // namespace
}  // namespace speech_data
