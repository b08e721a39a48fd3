/*
 * Checks how error codes and statuses are printed, when a status captures the stack, and which
 * mistakes end the process. The fixture registers the named codes first, since the expected texts
 * depend on them. Most expectations compare whole printed strings, so a change to the wording or
 * the line breaks fails here. The fatal cases match the message that the dying child process
 * writes.
 */
#include "speech/common/status.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/check.h"
#include "speech/common/error_domains.h"

namespace {

// The constructor runs before each test, so both register functions must bear being called
// repeatedly in one process, although a duplicate code is otherwise fatal.
class StatusTest : public testing::Test {
 protected:
  StatusTest() {
    RegisterKerloErrorCodes();
    RegisterSpeechErrorCodes();
  }
};
using StatusDeathTest = StatusTest;

std::string Printed(const Status& status, bool verbose = false) {
  std::ostringstream stream;
  status.Print(stream, verbose);
  return stream.str();
}

TEST_F(StatusTest, ACodePrintsByNameOnceItIsRegistered) {
  // A code that nobody registered falls back to its number.
  EXPECT_EQ(ErrorCodeToVerboseString(-99999), "-99999");
  EXPECT_EQ(ErrorCodeToVerboseString(0), "SUCCESS");
  EXPECT_EQ(ErrorCodeToString(-76001), "speech::FILE_NOT_FOUND");
  EXPECT_EQ(ErrorCodeToVerboseString(-76001), "speech::FILE_NOT_FOUND (File Not Found Error)");
  // Static, so that repeating the test within one process registers -5 only once.
  [[maybe_unused]] static const ErrorCodeRegistrar kBare("test", "BARE", -5, "");
  EXPECT_EQ(ErrorCodeToVerboseString(-5), "test::BARE");
}

TEST_F(StatusTest, PrintsItsPayloadAndSubResult) {
  EXPECT_EQ(Printed(Status(SUCCESS)), "*** Success status SUCCESS ***\n");
  EXPECT_EQ(Printed({SUCCESS, "x"}), "*** Success status SUCCESS: x ***\n");
  // A second argument of false leaves the message part out altogether, while a null message prints
  // as <no msg>. The sub-result below, built from its code alone, prints <no msg> too.
  EXPECT_EQ(Printed({-1, false}), "*** Error status -1 ***\n");
  EXPECT_EQ(Printed({-1, nullptr}), "*** Error status -1: <no msg> ***\n");

  Status status(kerlo::CREATE_THREAD_FAILED, "m");
  status.sub_result = std::make_shared<Status>(kerlo::JOIN_THREAD_FAILED);
  EXPECT_EQ(Printed(status, true),
            "*** Error status kerlo::CREATE_THREAD_FAILED (Create Thread Failed): m ***\n"
            "With Sub-Res:\n"
            "*** Error status kerlo::JOIN_THREAD_FAILED (Join Thread Failed): <no msg> ***\n");
}

// By default an error captures the stack and a success does not; a final bool overrides either. A
// status with a message has data even without a stack, which is why the second loop may read
// through it.
TEST_F(StatusTest, CapturesTheStackForAnErrorOrWhenAsked) {
  for (const Status& status :
       {Status(-1), Status(-1, "m"), Status(0, "m", true), Status(0, true)}) {
    EXPECT_NE(status.data->frames, nullptr);
    EXPECT_GE(status.data->num_frames, 1);
    EXPECT_LE(status.data->num_frames, 5);
  }
  for (const Status& status : {Status(0, "m"), Status(-1, "m", false)}) {
    EXPECT_EQ(status.data->frames, nullptr);
  }
}

// GoogleTest runs suites whose names end in DeathTest before the others.
TEST_F(StatusDeathTest, ABadRegistrationOrAFailedCheckIsFatal) {
  EXPECT_DEATH(ErrorCodeRegistrar("d", "N", 0, ""),
               "Check failed: code < 0 \\(0 vs. 0\\) "
               "; cannot register non-negative error code d::N \\(0\\)\n");
  // The fixture has already taken -76001 for FILE_NOT_FOUND, and the message must name both the
  // new and the old owner.
  EXPECT_DEATH(ErrorCodeRegistrar("d", "N", -76001, "text"),
               "; cannot register error code d::N \\(-76001\\): text\n because an error with the "
               "same code already exists: speech::FILE_NOT_FOUND \\(-76001\\): File Not Found");
  // The line break before the closing parenthesis belongs to the printed status, which ends in
  // one.
  EXPECT_DEATH(CHECK_EQ(SUCCESS, Status(-1, "why")),
               "\\(0 vs. \\*+ Error status -1: why \\*+\n\\)");
}

}  // namespace
