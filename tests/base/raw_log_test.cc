/*
 * Calls the writer of raw-log prefixes with ample and with scarce room, with a time zone and
 * without, and then the stack dumper with symbols off and on. Both obey process-wide settings, so
 * the tests clear the zone and the hook when done.
 */
#include <gmock/gmock.h>

#include "base/raw_log_hooks.h"
#include "base/stack_dump.h"

namespace {

using testing::MatchesRegex;

std::string Prefix(int room) {
  char buffer[100];
  char* cursor = buffer;
  int remaining = room;
  EXPECT_TRUE(RawLogPrefix(absl::LogSeverity::kWarning, "a/b\\file.cc", 12, &cursor, &remaining));
  // The cursor has to advance by exactly as much as the room shrinks, also when nothing is
  // written.
  EXPECT_EQ(cursor - buffer, room - remaining);
  return {buffer, cursor};
}

TEST(RawLogPrefix, IsDatedOnlyInAZoneAndLeftOutWhenItDoesNotFit) {
  const std::string rest = "\\.[0-9]{6} [ 0-9]{7} file.cc:12\\] RAW: ";
  EXPECT_THAT(Prefix(100), MatchesRegex("W0000 00:00:[0-9]{10}" + rest));
  EXPECT_EQ(Prefix(20), "");

  const absl::TimeZone zone = absl::UTCTimeZone();
  SetRawLogTimeZone(&zone);
  EXPECT_THAT(Prefix(100), MatchesRegex("W(0[1-9]|1[0-2])[0-3][0-9] [0-9:]{8}" + rest));
  // The setting is a pointer to the local `zone`, so it must not outlast it.
  SetRawLogTimeZone(nullptr);
}

TEST(DumpStackTrace, WritesALineForEachFrameAndThenCallsTheHook) {
  // Static, since only a lambda without captures converts to a plain function pointer.
  static int hooked_frames;
  stack_dump_hook = [](void* const*, int num_frames) { hooked_frames = num_frames; };
  for (const bool symbolize : {false, true}) {
    symbolize_stack_dumps = symbolize;
    // No dump has -1 lines, so a hook that was not called fails the comparison below.
    hooked_frames = -1;
    std::vector<std::string> lines;
    DumpStackTrace(
        0, [](const char* line, void* out) { static_cast<decltype(&lines)>(out)->push_back(line); },
        &lines);
    EXPECT_EQ(lines.size(), hooked_frames);
    EXPECT_THAT(lines, testing::Not(testing::IsEmpty()));
    EXPECT_THAT(lines,
                testing::Each(MatchesRegex(symbolize ? "    @ [ x0-9a-f]{18}  \\(unknown\\)\n"
                                                     : "    @ [ x0-9a-f]{18}\n")));
  }
  stack_dump_hook = nullptr;
}

}  // namespace
