/*
 * Checks the stream over memory on its own, then uses it as the model for the stream over a file.
 * The fixture writes random files, and random steps are applied to both streams, which must agree
 * on results, bytes and positions after each one. Two further tests cover what memory cannot show:
 * a file that shrinks while open, and paths that cannot be read as files.
 */
#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "speech/dorix/data/buffer_input_stream.h"
#include "speech/dorix/data/local_io_stream.h"
#include "support/files.h"
#include "support/log_capture.h"

namespace speech_data {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;

TEST(BufferInputStream, RefusesToGoPastTheEnd) {
  const test::LogCapture log;
  const uint8_t bytes[] = {1, 2, 3, 4};
  uint8_t read[3] = {};
  BufferInputStream stream(bytes, sizeof(bytes));
  EXPECT_TRUE(stream.Skip(1));
  EXPECT_EQ(stream.Peek(), 2);
  // From position 1, adding SIZE_MAX would wrap round to 0, so the count has to be compared with
  // what remains. Both refusals leave the position at 1, and the next read still delivers 2, 3, 4.
  EXPECT_FALSE(stream.Read(read, SIZE_MAX));
  EXPECT_FALSE(stream.Skip(SIZE_MAX));
  EXPECT_TRUE(stream.Read(read, 3));
  EXPECT_THAT(read, ElementsAre(2, 3, 4));
  // At the end Peek returns 0xFF, which a real byte can equal too; only Remaining tells the two
  // apart.
  EXPECT_EQ(stream.Peek(), 0xFF);
  EXPECT_EQ(stream.Position(), 4);

  // A null buffer counts as empty whatever size it is given. Reading 0 bytes from it succeeds and
  // logs nothing.
  BufferInputStream null(nullptr, 4);
  EXPECT_EQ(null.Remaining(), 0);
  EXPECT_TRUE(null.Read(nullptr, 0));
  EXPECT_THAT(
      log.lines(),
      ElementsAre(
          FieldsAre(6, "DorixData", "Tried to read more data than was provided in buffer."),
          FieldsAre(6, "DorixData", "Tried to ignore more data than was provided in buffer."),
          FieldsAre(6, "DorixData", "Buffer pointer is NULL.")));
}

class FileStream : public testing::Test {
 protected:
  ~FileStream() override { std::filesystem::remove(path_); }

  std::string WriteRandomFile(size_t size) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random_());
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // test opens it.
    std::ofstream(path_, std::ios::binary) << bytes;
    return bytes;
  }

  // Does one random thing to both streams. Counts near the buffer's size are the likeliest.
  void ExpectSameStep(InputStream& file, InputStream& memory, size_t buffer_size) {
    // With a buffer size of 0, buffer_size - 1 wraps to SIZE_MAX, which is just one more count to
    // refuse. Remaining() + 1 is the smallest count that must fail.
    const size_t counts[] = {0,
                             1,
                             random_() % 8,
                             random_() % 8,
                             buffer_size,
                             buffer_size - 1,
                             random_() % (3 * buffer_size + 1),
                             memory.Remaining() + 1,
                             SIZE_MAX};
    const size_t count = counts[random_() % std::size(counts)];
    // Holds no more than what remains, so an overlong read that wrote beyond that would overrun
    // it. The bytes are compared after refused reads as well.
    test::Bytes from_file(std::min(count, memory.Remaining()));
    test::Bytes from_memory = from_file;
    switch (random_() % 3) {
      case 0:
        ASSERT_EQ(file.Read(from_file.data(), count), memory.Read(from_memory.data(), count));
        ASSERT_EQ(from_file, from_memory);
        break;
      case 1:
        ASSERT_EQ(file.Skip(count), memory.Skip(count));
        break;
      default:
        ASSERT_EQ(file.Peek(), memory.Peek());
    }
    ASSERT_EQ(file.Position(), memory.Position());
    ASSERT_EQ(file.Remaining(), memory.Remaining());
  }

  // The process id keeps test processes that run side by side from sharing a file.
  const std::string path_ = testing::TempDir() + "file_stream_" + std::to_string(getpid());
  const test::LogCapture log_;
  // The fixed seed makes a failing step come back on the next run.
  std::mt19937 random_{1};
};

TEST_F(FileStream, EqualsTheMemoryStream) {
  for (const size_t buffer_size : {0, 1, 2, 3, 7, 16, 1024}) {
    for (int round = 0; round < 20; ++round) {
      // Every third round gives a whole multiple of the buffer, the others a little more: with a
      // buffer of 16, round 3 writes 48 bytes and round 4 writes 4 * 17 = 68. Round 0 tests an
      // empty file.
      const std::string bytes = WriteRandomFile(round * (buffer_size + round % 3));
      LocalInputStream file(path_, buffer_size);
      BufferInputStream memory(bytes.data(), bytes.size());
      for (int step = 0; step < 300; ++step) {
        // A failed ASSERT inside the helper only returns from the helper; this macro stops the
        // test as well.
        ASSERT_NO_FATAL_FAILURE(ExpectSameStep(file, memory, buffer_size))
            << "buffer " << buffer_size << ", round " << round << ", step " << step;
      }
    }
  }
}

TEST_F(FileStream, EndsWhereAShrunkenFileDoesHavingConsumedNothing) {
  // The C library buffers some kilobytes of the file too; a read beyond those sees the shrinking.
  constexpr size_t kBeyondTheLibrarysBuffer = 1 << 16;
  for (const size_t buffer_size : {4, 64}) {
    for (const bool peek_first : {false, true}) {
      const std::string bytes = WriteRandomFile(2 * kBeyondTheLibrarysBuffer);
      LocalInputStream file(path_, buffer_size);
      // A peek fills the buffer, whose bytes a failed read must leave unconsumed.
      if (peek_first) {
        EXPECT_EQ(file.Peek(), static_cast<uint8_t>(bytes[0]));
      }
      // Shrinks the file only after the stream has opened it at 131072 bytes, so the size at
      // opening would have allowed the read of 65536.
      std::filesystem::resize_file(path_, 5);
      std::vector<uint8_t> read(kBeyondTheLibrarysBuffer);
      EXPECT_FALSE(file.Read(read.data(), read.size()));
      EXPECT_EQ(file.Position(), 0);
      // The failure is final: even one byte, which the five left could supply, is refused.
      EXPECT_FALSE(file.Read(read.data(), 1));
      EXPECT_EQ(file.Peek(), 0xFF);
    }
  }
}

TEST_F(FileStream, IsEmptyForAMissingFileOrAFolder) {
  // This test writes no file, so path_ does not exist.
  for (const std::string& path : {path_, testing::TempDir()}) {
    LocalInputStream file(path, 1024);
    uint8_t byte = 0;
    EXPECT_FALSE(file.Read(&byte, 1));
    EXPECT_FALSE(file.Skip(1));
    EXPECT_TRUE(file.Skip(0));
    EXPECT_EQ(file.Peek(), 0xFF);
  }
  // The folder is tried second, so this ending also shows that it logs nothing.
  EXPECT_THAT(log_.text(), testing::EndsWith(" Check failed: fp_ != nullptr Failed to open " +
                                             path_ + " for read: Error 2\n"));
}

}  // namespace
}  // namespace speech_data
