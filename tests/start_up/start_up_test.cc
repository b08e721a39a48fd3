/*
 * Checks what the program does before main and after exit. CaptureStartUp redirects the log ahead
 * of the static initialisers, and the first test then compares the collected lines with the one
 * warning expected. Other tests look at what the initialisers registered. The death tests run in
 * child processes; the last leaves a thread logging while static objects are destroyed, with
 * OutliveStaticObjects holding the exit open for it.
 */
#include <android/log.h>
#include <gmock/gmock.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "absl/base/internal/raw_logging.h"
#include "base/commandlineflags.h"
#include "base/per_thread.h"
#include "base/vlog_is_on.h"
#include "platform/log_stand_in.h"
#include "speech/common/error_domains.h"
#include "speech/common/status.h"
#include "speech/qev/engines/net/layer_factory.h"
#include "support/log_capture.h"

namespace {

// A local static is built on first use. A global vector would not yet exist when CaptureStartUp
// runs.
std::vector<test::LogLine>& StartUpLines() {
  static std::vector<test::LogLine> lines;
  return lines;
}

// The lowest priority that a program may use runs before any static initialiser.
[[gnu::constructor(101)]] void CaptureStartUp() {
  platform::RedirectLog([](int priority, const char* tag, const char* text) {
    StartUpLines().push_back({priority, tag, text});
  });
}

TEST(StartUp, LogsOneWarningAndNothingElse) {
  // The capture is still on here, so a line logged earlier by another test in this process would
  // count too.
  EXPECT_THAT(StartUpLines(),
              testing::ElementsAre(testing::FieldsAre(
                  ANDROID_LOG_WARN, "native",
                  testing::MatchesRegex("commandlineflags.cc:[0-9]+ Ignoring "
                                        "RegisterValidateFunction\\(\\) for flag pointer "
                                        "0x[0-9a-f]+: no flag found at that address\n"))));
}

TEST(StartUp, RegistersBothDomainsAndCreatesThePerThreadKey) {
  EXPECT_EQ(ErrorCodeToString(kerlo::LOGGING_DISABLED), "kerlo::LOGGING_DISABLED");
  EXPECT_EQ(ErrorCodeToString(speech::MMAP_READ_ERROR), "speech::MMAP_READ_ERROR");
  EXPECT_TRUE(SetSlowPathTLS(nullptr));
}

TEST(StartUp, RegistersTwoFactoriesForEachLayerKind) {
  for (uint32_t type = 0; type < qev::kNumLayerConfigTypes; ++type) {
    EXPECT_THAT(qev::GetLayerFactories(static_cast<qev::LayerConfigType>(type)),
                testing::SizeIs(2));
  }
}

TEST(StartUpDeathTest, AFatalRawLineHasThePrefixAndAStackDump) {
  EXPECT_DEATH(ABSL_RAW_LOG(FATAL, "the end"),
               "F0000 00:00:.* start_up_test.cc:[0-9]+\\] RAW: the end\n    @ .*\\(unknown\\)\n");
}

TEST(StartUpDeathTest, TheRetiredFlagsNameIsTaken) {
  EXPECT_EXIT(
      GetFlagRegistry()->RegisterFlag({"tracer_debug_refcounts", "new.cc", "bool", BoolFlagOps},
                                      false),
      testing::ExitedWithCode(1),
      "ERROR: retired flag 'tracer_debug_refcounts' was defined normally in file 'new.cc'.\n");
}

// Needs no destructor, so it can still be counted once static objects are gone.
std::atomic<int> background_lines{0};

// Runs after the destructors of all static objects, and lets a logging thread meet what they left.
[[gnu::destructor(101)]] void OutliveStaticObjects() {
  // Zero means no logging thread was started, and the wait below would not end.
  if (background_lines == 0) return;
  for (const int goal = background_lines + 10; background_lines < goal;) std::this_thread::yield();
}

void ExitWhileLogging() {
  // Detaches the start-up callback, whose vector is destroyed during exit.
  platform::RedirectLog(nullptr);
  std::thread([] {
    for (;; ++background_lines) {
      LOG(ERROR) << Status(kerlo::INTERRUPTED) << VLOG_IS_ON(1);
      // An abort would fail the expected exit code of 0.
      if (ErrorCodeToString(kerlo::INTERRUPTED) != "kerlo::INTERRUPTED") std::abort();
    }
  }).detach();
  while (background_lines == 0) std::this_thread::yield();
  std::exit(0);
}

TEST(StartUpDeathTest, ExitIsCleanWhileAnotherThreadLogs) {
  EXPECT_EXIT(ExitWhileLogging(), testing::ExitedWithCode(0), "kerlo::INTERRUPTED");
}

}  // namespace
