/*
 * Writes messages with LOG while the platform's log, standard error or both are captured, and
 * checks where each text ends up: in the log, in a list or string of the caller, or in a
 * registered sink. It also checks that a line gets out when the heap fails and that errno survives
 * a statement. The last two tests cover text helpers on their own.
 */
#include "base/logging.h"

#include <android/log.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "absl/time/clock.h"
#include "base/log_sink.h"
#include "base/string_printf.h"
#include "support/allocation_probe.h"
#include "support/log_capture.h"

namespace base_logging {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::FieldsAre;

TEST(Logging, WritesOneLineToTheLogAndToStandardError) {
  enum class Kind : uint8_t { kLetterA = 65 };
  const test::LogCapture log;
  testing::internal::CaptureStderr();
  errno = EDOM;
  // The LOG statement has to stay directly below, since its line number is part of the expected
  // text.
  const int line = __LINE__ + 1;
  LOG(ERROR) << "a " << std::string("b") << ' ' << Kind::kLetterA << ' ' << std::hex << 255;
  EXPECT_EQ(errno, EDOM);

  const std::string expected = StringPrintf("logging_test.cc:%d a b 65 0xff\n", line);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "native : " + expected);
  EXPECT_THAT(log.lines(), ElementsAre(FieldsAre(ANDROID_LOG_ERROR, "native", expected)));
}

TEST(Logging, PriorityFollowsSeverityAndVerbosity) {
  const test::LogCapture log;
  LOG(INFO);
  for (const int verbosity : {-3, 1, 2, 9}) LOG(INFO).SetVerbosity(verbosity);
  LOG(WARNING).SetVerbosity(2);
  std::vector<int> priorities;
  for (const test::LogLine& line : log.lines()) priorities.push_back(line.priority);
  // INFO without a verbosity and with -3 gives 4, verbosity 1 gives 3, 2 and 9 both give 2, and
  // WARNING gives 5 despite its verbosity of 2.
  EXPECT_THAT(priorities, ElementsAre(4, 4, 3, 2, 2, 5));
  EXPECT_STREQ(LogSeverityName(WARNING), "WARNING");
  EXPECT_STREQ(LogSeverityName(4), "UNKNOWN");
}

TEST(Logging, TextCanGoToAListOrAString) {
  const test::LogCapture log;
  std::vector<std::string> list;
  std::string copy;
  LOG(ERROR).SetOutputList(&list) << "listed";
  errno = ENOENT;
  LOG(ERROR).SetOutputString(&copy).AppendErrno() << "open";
  EXPECT_THAT(list, ElementsAre("listed"));
  EXPECT_EQ(copy, "open: No such file or directory [2]");
  // The text for the list stays out of the log, while the one for the string is copied and logged
  // too, hence one line from two statements.
  ASSERT_EQ(log.lines().size(), 1);
  EXPECT_THAT(log.text(), EndsWith(copy + "\n"));
}

TEST(Logging, ALineGetsOutWhicheverAllocationFails) {
  testing::internal::CaptureStderr();
  int statements = 0;
  bool threw = false;
  test::ExpectCleanAllocationFailures([&] {
    // Set before the statement and put back after it, so `threw` stays true only if an exception
    // leaves the statement.
    const bool threw_before = std::exchange(threw, true);
    LOG(ERROR) << "short"
               << " and then too long to be kept without the heap";
    threw = threw_before;
    // Only the two runs before the failures begin count as successes.
    return ++statements <= 2;
  });
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(threw);
  // Each run, with a failing allocation or without, has to print exactly one line.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), statements);
}

// Logs from inside Send, which would recurse without end if a sink were handed its own lines.
class LoggingSink : public LogSink {
 public:
  void Send(const LogEntry& entry) override {
    calls.push_back(
        StringPrintf("%s %d %s", entry.basename, entry.severity, std::string(entry.text).c_str()));
    time = entry.time;
    LOG(INFO) << "from the sink";
  }
  void WaitTillSent() override { calls.emplace_back("wait"); }

  std::vector<std::string> calls;
  absl::Time time;
};

TEST(Logging, ASinkGetsEachLineButNotItsOwn) {
  LoggingSink sink;
  const absl::Time start = absl::Now();
  AddLogSink(&sink);
  LOG(WARNING) << "seen";
  // The sink is a local of this test, so it must be unregistered before the test returns.
  RemoveLogSink(&sink);
  LOG(WARNING) << "not seen";
  EXPECT_THAT(sink.calls, ElementsAre("logging_test.cc 1 seen", "wait"));
  EXPECT_GT(sink.time, start - absl::Seconds(1));
}

TEST(StringPrintf, HasNoLimitOnLength) {
  // With the terminator, 1023 characters fill 1024 bytes exactly and 1024 need one more.
  for (const size_t length : {0, 1023, 1024, 5000}) {
    const std::string text(length, 'x');
    EXPECT_EQ(StringPrintf("%s", text.c_str()), text);
  }
}

TEST(StrError, NamesAnUnknownNumberAndKeepsErrno) {
  errno = EDOM;
  EXPECT_EQ(StrError(98765), "Unknown error 98765");
  EXPECT_EQ(errno, EDOM);
}

}  // namespace
}  // namespace base_logging
