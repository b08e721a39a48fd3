#include "speech/kerlo3/core/threadpool.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <functional>
#include <thread>

#include "absl/synchronization/barrier.h"
#include "absl/synchronization/notification.h"
#include "speech/common/error_domains.h"
#include "support/allocation_probe.h"
#include "support/log_capture.h"

namespace {

// How many more threads can be created; negative for any number.
std::atomic<int> threads_left{-1};

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier): the linker's --wrap dictates these names.
extern "C" decltype(pthread_create) __real_pthread_create;
extern "C" int __wrap_pthread_create(pthread_t* id, const pthread_attr_t* attributes,
                                     void* (*entry)(void*), void* argument) {
  if (threads_left == 0) return EAGAIN;
  --threads_left;
  return __real_pthread_create(id, attributes, entry, argument);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace kerlo {
namespace {

std::atomic<int> live_jobs{0};

// Runs a function that returns a code.
class Job : public Runnable {
 public:
  explicit Job(std::function<int(const Job&)> work) : work_(std::move(work)) { ++live_jobs; }
  explicit Job(int code) : Job([code](const Job&) { return code; }) {}
  ~Job() override { --live_jobs; }
  Status Run() override { return {work_(*this), /*with_payload=*/false}; }

 private:
  std::function<int(const Job&)> work_;
};

class Pool : public testing::Test {
 protected:
  void TearDown() override {
    threads_left = -1;
    EXPECT_EQ(live_jobs, 0);
  }
};

TEST_F(Pool, GrowsToItsLimitAndNoFurther) {
  threads_left = 2;
  absl::Barrier two_at_once(2);
  Future futures[3];
  ThreadPool pool(2, false);
  const auto meet = [&](const Job&) {
    two_at_once.Block();
    return -7;
  };
  // One worker is made before the start, and one after.
  EXPECT_EQ(pool.ScheduleWithFuture(new Job(meet), &futures[0]).code, SUCCESS);
  EXPECT_EQ(pool.Start().code, SUCCESS);
  EXPECT_EQ(pool.ScheduleWithFuture(new Job(meet), &futures[1]).code, SUCCESS);
  EXPECT_EQ(pool.ScheduleWithFuture(new Job(SUCCESS), &futures[2]).code, SUCCESS);
  EXPECT_EQ(futures[0].Wait().code, -7);
  EXPECT_EQ(futures[1].Wait().code, -7);
  EXPECT_EQ(futures[2].Wait().code, SUCCESS);
}

TEST_F(Pool, RunsTasksInTheOrderOfTheirArrival) {
  std::vector<int> order;
  Future last;
  ThreadPool pool(1, true);
  for (int i = 0; i < 4; ++i) {
    const auto note = [&order, i](const Job&) {
      order.push_back(i);
      return SUCCESS;
    };
    pool.ScheduleWithFuture(new Job(note), i == 3 ? &last : nullptr);
  }
  pool.Start();
  last.Wait();
  EXPECT_THAT(order, testing::ElementsAre(0, 1, 2, 3));
}

TEST_F(Pool, ServesManyProducersWhoseFuturesDieAtOnce) {
  ThreadPool pool(3, false);
  pool.Start();
  std::vector<std::thread> producers(8);
  for (std::thread& producer : producers) {
    producer = std::thread([&pool] {
      int count = 0;  // Not atomic: the future alone orders the worker's write and this read.
      for (int i = 1; i <= 300; ++i) {
        const auto future = std::make_unique<Future>();
        pool.ScheduleWithFuture(new Job(SUCCESS), nullptr);
        pool.ScheduleWithFuture(new Job([&count](const Job&) { return -++count; }), future.get());
        ASSERT_EQ(future->Wait().code, -i);
        ASSERT_EQ(count, i);
      }
    });
  }
  for (std::thread& producer : producers) producer.join();
}

TEST_F(Pool, DestructionInterruptsWhatRunsAndDropsWhatIsQueued) {
  absl::Notification running;
  Future interrupted;
  {
    ThreadPool pool(1, true);
    pool.Start();
    const auto until_interrupted = [&](const Job& job) {
      running.Notify();
      while (!job.IsInterrupted()) std::this_thread::yield();
      return INTERRUPTED;
    };
    pool.ScheduleWithFuture(new Job(until_interrupted), &interrupted);
    for (int i = 0; i < 50; ++i) {
      pool.ScheduleWithFuture(new Job([](const Job&) -> int { std::abort(); }), nullptr);
    }
    running.WaitForNotification();
  }
  EXPECT_EQ(interrupted.Wait().code, INTERRUPTED);
}

TEST_F(Pool, CanBeStoppedUnderItsProducersAndJoiner) {
  for (int round = 0; round < 20; ++round) {
    ThreadPool pool(3, round % 2 == 0);
    pool.Start();
    Future first;
    pool.ScheduleWithFuture(new Job(SUCCESS), &first);
    const auto produce = [&pool] {
      Status status(SUCCESS);
      while (!status.IsError()) status = pool.ScheduleWithFuture(new Job(SUCCESS), nullptr);
      EXPECT_EQ(status.code, THREADPOOL_SCHEDULE_FAILED);
    };
    std::thread others[] = {std::thread(produce), std::thread(produce),
                            std::thread([&pool] { pool.JoinAll(); })};
    first.Wait();
    EXPECT_EQ(pool.Stop().code, SUCCESS);
    EXPECT_EQ(pool.Stop().code, THREADPOOL_ALREADY_SHUTDOWN);
    for (std::thread& other : others) other.join();
  }
}

TEST_F(Pool, ReportsAThreadThatCannotStartAndJoinsOnlyTheOthers) {
  const test::LogCapture log;
  {
    threads_left = 1;
    ThreadPool eager(3, true);
    const Status status = eager.Start();
    EXPECT_EQ(status.code, CREATE_THREAD_FAILED);
    EXPECT_EQ(status.data->message, "Resource temporarily unavailable");

    ThreadPool lazy(1, false);
    lazy.Start();
    EXPECT_EQ(lazy.ScheduleWithFuture(new Job(SUCCESS), nullptr).code, CREATE_THREAD_FAILED);
  }
  ASSERT_EQ(log.lines().size(), 2);
  EXPECT_THAT(log.text(), testing::HasSubstr("Thread create failed: Resource temporarily"));
}

TEST_F(Pool, SurvivesEachFailedAllocation) {
  test::ExpectCleanAllocationFailures([] {
    Future future;
    ThreadPool eager(2, true);
    ThreadPool lazy(2, false);
    eager.Start();
    lazy.Start();
    lazy.ScheduleWithFuture(new Job(SUCCESS), &future);
    return future.Wait().code == SUCCESS;
  });
}

TEST(Thread, JoinReturnsTheThreadsOwnErrorOrTheJoins) {
  struct Returning : Thread {
    Status Run() override { return Status(code); }
    int code = 1;
  } thread;
  testing::internal::CaptureStderr();
  EXPECT_EQ(thread.Join().code, JOIN_THREAD_FAILED);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Thread join failed: No such process\n");

  thread.Start();
  EXPECT_EQ(thread.Join().code, SUCCESS);
  thread.code = -3;
  thread.Start();
  EXPECT_EQ(thread.Join().code, -3);
}

}  // namespace
}  // namespace kerlo
