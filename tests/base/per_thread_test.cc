/*
 * Gives slots to a thread that then ends and counts how often their destructors run, and lets four
 * threads race for the first use of one shared object. The counts are read after the threads are
 * joined.
 */
#include "base/per_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/once.h"

namespace {

TEST(PerThread, DestroysAnEndingThreadsValuesInAtMostFourPasses) {
  constexpr int kPlain = 0;
  constexpr int kStubborn = PerThread::kNumSlots - 1;
  constexpr int kWithoutDestructor = 5;
  PerThread::CreateKey();
  PerThread::SetDestructor(kPlain, [](void* count) { ++*static_cast<int*>(count); });
  // Puts its value back each time, so every pass finds the slot filled again and only the limit of
  // four ends it.
  PerThread::SetDestructor(kStubborn, [](void* count) {
    ++*static_cast<int*>(count);
    PerThread::Slots()[kStubborn] = count;
  });

  int plain = 0;
  int stubborn = 0;
  void* slots[PerThread::kNumSlots] = {};
  slots[kPlain] = slots[kWithoutDestructor] = &plain;
  slots[kStubborn] = &stubborn;
  std::thread([&] { EXPECT_TRUE(SetSlowPathTLS(slots)); }).join();
  std::thread([] { EXPECT_EQ(PerThread::Slots(), nullptr); }).join();

  EXPECT_EQ(plain, 1);
  EXPECT_EQ(stubborn, 4);
  EXPECT_EQ(slots[kWithoutDestructor], &plain);
}

TEST(Once, ThreadsThatRaceShareOneFinishedObject) {
  static std::atomic<int> constructions{0};
  struct Slow {
    Slow() {
      // Keeps the construction going long enough for the other threads to arrive in the middle of
      // it.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      number = ++constructions;
    }
    int number;
  };
  std::vector<std::thread> threads(4);
  for (auto& thread : threads)
    thread = std::thread([] { EXPECT_EQ(ProcessWide<Slow>()->number, 1); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(constructions, 1);
}

}  // namespace
