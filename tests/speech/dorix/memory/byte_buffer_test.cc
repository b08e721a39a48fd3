/*
 * Checks that appending to a byte buffer fills the gap before aligned data with zeros, and that an
 * append which does not fit is refused without moving the position.
 */
#include "speech/dorix/memory/byte_buffer.h"

#include <gmock/gmock.h>

#include "support/log_capture.h"

namespace dorix {
namespace {

TEST(ByteBuffer, PadsWithZerosAndRefusesWhatDoesNotFit) {
  uint8_t bytes[] = {9, 9, 9, 9, 9, 9, 9, 9};
  ByteBuffer buffer{bytes, sizeof(bytes), 1};
  EXPECT_TRUE(ByteBufferAppend(nullptr, 0, 8, &buffer));
  EXPECT_TRUE(ByteBufferAppend("ab", 2, 4, &buffer));

  const test::LogCapture log;
  EXPECT_FALSE(ByteBufferAppend("c", 1, 4, &buffer));
  // The empty append added no padding, so "ab" went to bytes 4 and 5 and the position is 6.
  // Aligning to 4 takes two more bytes and the data one: 3 needed, 2 left.
  EXPECT_EQ(log.text(), "out of memory! size=1 alignment=4 avail=2 need=3\n");
  EXPECT_EQ(ByteBufferReserve(1, 1, true, &buffer), bytes + 6);
  EXPECT_THAT(bytes, ::testing::ElementsAre(9, 0, 0, 0, 'a', 'b', 0, 9));
}

}  // namespace
}  // namespace dorix
