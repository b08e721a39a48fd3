/*
 * Sets verbosity through patterns and FLAGS_v, and measures the level a file name gets by asking
 * VLogIsOn for higher and higher levels. Both settings belong to the whole process, so tests use
 * module names of their own and return FLAGS_v to 0. A VLogSite kept across changes shows whether
 * a call site follows them.
 */
#include "base/vlog_is_on.h"

#include <gmock/gmock.h>

#include <thread>
#include <vector>

#include "support/log_capture.h"

namespace {

// Patterns cannot be taken back, so each test has modules of its own.

int LevelOf(const char* file, VLogSite* site) {
  // The search ends at 9, so any higher level, such as that of `huge`, also reads as 9.
  int level = 0;
  while (level < 9 && VLogIsOn(site, level + 1, file)) ++level;
  return level;
}

int LevelOf(const char* file) {
  VLogSite site{0};
  return LevelOf(file, &site);
}

TEST(Vlog, AFileGetsTheLevelOfTheNewestPatternThatMatches) {
  // `bad=x` is passed over, but `stop`, which has no `=`, ends the parsing, so `after` is never
  // set.
  EXPECT_TRUE(ParseVModule("vmodule",
                           "foo=2,bar*=1,bad=x,*/deep/q?x=3,*ab*abc=4,huge=99999999999999999999,"
                           "twice=1,twi*=5,stop,after=6"));
  const std::pair<const char*, int> cases[] = {
      {"dir/foo-inl.h", 2}, {"foo.pb.cc", 2}, {"dir/barbaz.cc", 1},   {"a.b/bar", 1},
      {"bar/other.cc", 0},  {"food.cc", 0},   {"top/deep/qux.cc", 3}, {"top/qux.cc", 0},
      {"ababababc.cc", 4},  {"abc.cc", 0},    {"bad.cc", 0},          {"huge.cc", 9},
      {"twice.cc", 5},      {"after.cc", 0},
  };
  for (const auto& [file, level] : cases) EXPECT_EQ(LevelOf(file), level) << file;
}

TEST(Vlog, ASiteFollowsEveryChange) {
  VLogSite site{0};
  EXPECT_EQ(LevelOf("site_one.cc", &site), 0);
  FLAGS_v = 3;
  EXPECT_EQ(LevelOf("site_one.cc", &site), 3);
  testing::internal::CaptureStderr();
  // No pattern matched before, so the previous level is that of FLAGS_v.
  EXPECT_EQ(SetVLOGLevel("site_*", 1), 3);
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("Set VLOG level for \"site_*\" to 1"));
  EXPECT_EQ(LevelOf("site_one.cc", &site), 1);
  FLAGS_v = 0;

  // The wider pattern stands in its way.
  EXPECT_EQ(SetVLOGLevel("site_one", 7), 1);
  EXPECT_EQ(LevelOf("site_one.cc", &site), 1);

  // The loop below ends only once the site sees the other thread's change, so a stale level would
  // hang the test.
  std::thread setter([] { EXPECT_EQ(SetVLOGLevel("site_*", 2), 1); });
  while (LevelOf("site_one.cc", &site) != 2) std::this_thread::yield();
  setter.join();
}

TEST(Vlog, TheNewestPatternThatEqualsOrMatchesGivesThePreviousLevel) {
  struct Call {
    const char* pattern;
    int level;
    int previous;
  };
  // The calls of a row run in order. In the first row `zq_*` is newer than `zq_one` and matches
  // it, so setting `zq_one` to 3 and then to 4 returns 2 both times.
  const std::vector<Call> cases[] = {
      {{"zq_one", 1, 0}, {"zq_*", 2, 0}, {"zq_one", 3, 2}, {"zq_one", 4, 2}},
      {{"zr_one", 1, 0}, {"zr_one", 4, 1}, {"zr_one", 5, 4}},
      {{"zs_*", 1, 0}, {"zs_one", 6, 1}, {"zs_one", 7, 1}},
      {{"zt_a*", 1, 0}, {"zt_*", 2, 0}, {"zt_ab", 3, 2}, {"zt_a*", 4, 2}},
      {{"zu_?", 1, 0}, {"zu_*", 2, 1}, {"zu_*", 3, 1}, {"zu_?", 4, 1}, {"zu_?", 5, 4}},
  };
  for (const std::vector<Call>& calls : cases) {
    for (const Call& call : calls) {
      EXPECT_EQ(SetVLOGLevel(call.pattern, call.level), call.previous)
          << "call " << &call - calls.data() << " of " << calls.front().pattern;
    }
  }
  // Setting `zq_one` again did not make it the newest, so `zq_*` still decides.
  EXPECT_EQ(LevelOf("zq_one.cc"), 2);
}

TEST(Vlog, AStatementAboveItsLevelIsNotEvaluated) {
  const test::LogCapture log;
  SetVLOGLevel("vlog_is_on_test", 1);
  int evaluations = 0;
  VLOG(1) << ++evaluations;
  VLOG(2) << ++evaluations;
  EXPECT_EQ(evaluations, 1);
  ASSERT_EQ(log.lines().size(), 1);
  EXPECT_EQ(log.lines()[0].priority, 3);
}

}  // namespace
