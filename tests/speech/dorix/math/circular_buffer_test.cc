/*
 * Runs a ring buffer beside a std::deque that receives the same samples, in both layouts, and
 * compares them after each step. A second test pushes a small ring past its capacity and checks
 * the means of what remains.
 */
#include "speech/dorix/math/circular_buffer.h"

#include <gmock/gmock.h>

#include <deque>
#include <random>
#include <vector>

#include "support/files.h"

namespace dorix {
namespace {

TEST(CircularBuffer, BehavesAsAQueueInBothLayouts) {
  for (const RingLayout layout : {RingLayout::kPlain, RingLayout::kMirrored}) {
    MemoryArena arena;
    CircularBufferInt16 ring;
    ASSERT_TRUE(CircularBufferAlloc(5, layout, &ring, &arena));
    std::deque<int16_t> queue;
    std::minstd_rand random(1);
    for (int round = 1; round < 200; ++round) {
      // Every seventh round appends from a null pointer, and the queue takes noise of amplitude 0
      // as the match for it.
      const bool zeros = round % 7 == 0;
      const test::Samples in = test::Noise(random() % (ring.Room() + 1), zeros ? 0 : 1000, round);
      ring.Append(zeros ? nullptr : in.data(), in.size());
      queue.insert(queue.end(), in.begin(), in.end());
      ASSERT_EQ(ring.Size(), queue.size());
      // The mirrored layout must show its whole content as one run, while the plain one may stop
      // where the ring wraps.
      ASSERT_TRUE(layout == RingLayout::kPlain || ring.OldestRun() == queue.size());
      ASSERT_TRUE(std::equal(ring.Oldest(), ring.Oldest() + ring.OldestRun(), queue.begin()));

      test::Samples out(random() % (queue.size() + 1));
      // Rewinding by the amount just consumed must bring the same samples back, so Take still
      // starts at the oldest.
      ring.Consume(out.size());
      ring.Rewind(out.size());
      ring.Take(out.size(), out.data());
      ASSERT_TRUE(std::equal(out.begin(), out.end(), queue.begin()));
      queue.erase(queue.begin(), queue.begin() + out.size());
    }
  }
}

TEST(CircularBuffer, PushDropsTheOldestAndMeansCountFromIt) {
  MemoryArena arena;
  CircularBufferUint32 ring;
  ASSERT_TRUE(CircularBufferAlloc(3, RingLayout::kPlain, &ring, &arena));
  for (const uint32_t value : {100, 3, 5, 8}) ring.Push(value);
  // The fourth push drops 100 and leaves 3, 5, 8. Their mean is 16 / 3 = 5, from position 1 it is
  // 13 / 2 = 6, and the empty range gives 0.
  EXPECT_EQ(CircularBufferUint32Mean(&ring, 0, 3), 5);
  EXPECT_EQ(CircularBufferUint32Mean(&ring, 1, 3), 6);
  EXPECT_EQ(CircularBufferUint32Mean(&ring, 2, 2), 0);
}

}  // namespace
}  // namespace dorix
