/*
 * Lets fatal checks fail in death tests and matches their standard error, calls the functions that
 * word a failed comparison directly, and captures the log of the checks that only report. A fatal
 * check ends its process, so each runs in a child, while the others share the test's own process.
 */
#include "base/check.h"

#include <gmock/gmock.h>

#include <cstdio>

#include "platform/log_stand_in.h"
#include "support/log_capture.h"

namespace base_logging {
namespace {

// Its bracketed prefix tells what reached the platform's log from the `native : ` copy on standard
// error.
void PrintLogLine(int priority, const char* tag, const char* text) {
  std::fprintf(stderr, "[%d %s] %s", priority, tag, text);
}

TEST(CheckDeathTest, AbortsAfterItsText) {
  const int a = 3;
  const int b = 4;
  // The redirection is part of the statement, so it takes effect in the child only.
  EXPECT_EXIT(
      {
        platform::RedirectLog(PrintLogLine);
        CHECK_EQ(a, b) << "more";
      },
      testing::KilledBySignal(SIGABRT),
      "\\[7 native\\] check_test.cc:[0-9]+ Check failed: a == b \\(3 vs. 4\\) more\n"
      "native : .*\\[7 native\\] terminating.\n");
  EXPECT_DEATH(CHECK_LT(b, a), "Check failed: b < a \\(4 vs. 3\\) \n");
  EXPECT_DEATH(CHECK(a > b) << "why", "Check failed: a > b why\n");
  EXPECT_DEATH(LOG(FATAL) << "the end", "check_test.cc:[0-9]+ the end\n");
  EXPECT_DEATH(LogMessage("dir/file.cc", 7, FATAL) << "plain", "native : file.cc:7 plain\n");
}

TEST(Check, ThatHoldsEvaluatesItsOperandsOnceAndItsTextNever) {
  int evaluations = 0;
  CHECK(++evaluations == 1) << ++evaluations;
  CHECK_EQ(++evaluations, 2) << ++evaluations;
  CHECK_LT(++evaluations, size_t{4}) << ++evaluations;
  EXPECT_EQ(evaluations, 3);
}

TEST(Check, WritesEachKindOfValueReadably) {
  enum class Kind : uint8_t { kOne = 1, kLetterA = 65 };
  const auto* const pointer = reinterpret_cast<const uint8_t*>(0x10);
  EXPECT_EQ(*CheckEqImpl(uint8_t{200}, uint8_t{65}, "e"), "e (unsigned char value 200 vs. 'A')");
  EXPECT_EQ(*CheckEqImpl(pointer, nullptr, "e"), "e (0x10 vs. nullptr)");
  EXPECT_EQ(*CheckEqImpl(true, false, "e"), "e (1 vs. 0)");
  EXPECT_EQ(*CheckEqImpl(Kind::kOne, Kind::kLetterA, "e"), "e (1 vs. 65)");
  EXPECT_EQ(*CheckEqImpl(uint16_t{65535}, -1, "e"), "e (65535 vs. -1)");
  // Compared as unsigned, -1 becomes the largest size_t, so the check fails although the text
  // still shows -1.
  EXPECT_EQ(*CheckLtImpl(-1, size_t{5}, "e"), "e (-1 vs. 5)");
}

TEST(Require, LogsAnErrorAndGoesOn) {
  const test::LogCapture log;
  const int count = 2;
  EXPECT_TRUE(REQUIRE(count > 1) && REQUIRE_EQ(2, count));
  // The first failure yields false and does not end the process, so `||` goes on to the second and
  // both are logged.
  EXPECT_FALSE(REQUIRE(count > 2) || REQUIRE_EQ(0, count));
  EXPECT_THAT(log.text(), testing::MatchesRegex(
                              "check_test.cc:[0-9]+ Check failed: count > 2 \n"
                              "check_test.cc:[0-9]+ Check failed: 0 == count \\(0 vs. 2\\) \n"));
  EXPECT_EQ(log.lines().at(0).priority, 6);
}

}  // namespace
}  // namespace base_logging
