/*
 * Drives a flag type's operations directly, then registers clashing definitions in registries of
 * its own, and last attaches validators to flags by the address of their variables. A clash is
 * seen in two ways: in the text on standard error and in the bool that `flags_exit_hook` points
 * to.
 */
#include "base/commandlineflags.h"

#include <gmock/gmock.h>

#include <utility>

#include "support/log_capture.h"

namespace {

using testing::HasSubstr;

// Acts as BoolFlagOps but answers null to kIsBoolean, and so serves as a second type in the clash
// test.
void* OtherOps(FlagOp op, const void* source, void* destination) {
  return op == FlagOp::kIsBoolean ? nullptr : BoolFlagOps(op, source, destination);
}

bool Accept(const char*, const std::string&) { return true; }
bool Refuse(const char*, const std::string&) { return false; }

TEST(BoolFlagOps, ParsesWordsInAnyCaseAndLeavesTheValueOnFailure) {
  bool value = false;
  // Each word gives the opposite of the value left by the one before, starting from false, so a
  // parse that wrote nothing would show.
  for (const auto& [text, printed] :
       {std::pair{"TRUE", "true"}, {"No", "false"}, {"y", "true"}, {"F", "false"}, {"1", "true"}}) {
    std::string out;
    ASSERT_NE(BoolFlagOps(FlagOp::kParse, text, &value), nullptr) << text;
    BoolFlagOps(FlagOp::kPrint, &value, &out);
    EXPECT_EQ(out, printed) << text;
  }
  for (const char* text : {"maybe", "", "noo"}) {
    EXPECT_EQ(BoolFlagOps(FlagOp::kParse, text, &value), nullptr) << text;
  }
  // The last word that parsed was "1", so the value copied here is true only if the three failures
  // left it alone.
  bool copy = false;
  BoolFlagOps(FlagOp::kAssign, &value, &copy);
  EXPECT_TRUE(copy);
}

TEST(FlagRegistry, ReportsEachKindOfClash) {
  struct Definition {
    const char* file;
    FlagOps ops;
    bool retired;
  };
  const struct {
    Definition first;
    Definition second;
    std::string report;
  } cases[] = {
      {{"a", BoolFlagOps, true}, {"b", BoolFlagOps, true}, ""},
      {{"a", BoolFlagOps, true}, {"b", BoolFlagOps, false}, "'x' was defined normally in file 'b'"},
      {{"a", BoolFlagOps, false}, {"b", BoolFlagOps, true}, "'x' was defined normally in file 'a'"},
      {{"a", BoolFlagOps, false}, {"b", BoolFlagOps, false}, "than once (in files 'a' and 'b')"},
      {{"a", BoolFlagOps, false}, {"a", BoolFlagOps, false}, "something wrong with flag 'x'"},
      {{"a", BoolFlagOps, false}, {"b", OtherOps, false}, "but with differing types"},
  };
  for (const auto& [first, second, report] : cases) {
    bool exited = false;
    flags_exit_hook = &exited;
    testing::internal::CaptureStderr();
    // A new registry for each case lets the name `x` be used again.
    FlagRegistry registry;
    for (const Definition& flag : {first, second}) {
      registry.RegisterFlag({"x", flag.file, "bool", flag.ops, flag.retired}, false);
    }
    // The hook points to a local of this round, so it is cleared before that goes away.
    flags_exit_hook = nullptr;
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(report));
    // An empty report is contained in any text, so for the two retired flags this is the line that
    // tests something.
    EXPECT_EQ(exited, !report.empty()) << report;
  }
}

TEST(FlagRegistry, AFlagKeepsItsValidatorUntilThatIsCleared) {
  const test::LogCapture log;
  const bool variables[2] = {};
  FlagRegistry registry;
  registry.RegisterFlag({"indexed", "f", "bool", BoolFlagOps, false, &variables[0]}, true);
  // Registered with false as the last argument, unlike `indexed`, and for that reason not found by
  // address below.
  registry.RegisterFlag({"other", "f", "bool", BoolFlagOps, false, &variables[1]}, false);

  EXPECT_TRUE(registry.SetValidator(&variables[0], Accept));
  EXPECT_TRUE(registry.SetValidator(&variables[0], Accept));
  EXPECT_FALSE(registry.SetValidator(&variables[0], Refuse));
  EXPECT_TRUE(registry.SetValidator(&variables[0], nullptr));
  EXPECT_TRUE(registry.SetValidator(&variables[0], Refuse));
  EXPECT_FALSE(registry.SetValidator(&variables[1], Accept));
  ASSERT_EQ(log.lines().size(), 2);
  EXPECT_THAT(log.lines()[0].text, HasSubstr("flag 'indexed': validate-fn already registered"));
  EXPECT_THAT(log.lines()[1].text, HasSubstr(": no flag found at that address"));
}

}  // namespace
