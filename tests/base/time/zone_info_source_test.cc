/*
 * Looks up zones through Abseil, and through the factory itself with a lambda in place of the
 * system's lookup, to see when the built-in data is used. It then reads that data to its end and
 * compares it with the file in the source tree.
 */
#include "base/time/zone_info_source.h"

#include <gmock/gmock.h>

#include <cstdlib>

#include "absl/time/time.h"
#include "support/files.h"

namespace {

TEST(ZoneSource, TheBuiltInZoneLoadsWhenTheSystemHasNone) {
  setenv("TZDIR", "/no/such/folder", 1);
  const absl::Time summer = absl::FromCivil(absl::CivilDay(2020, 7, 1), absl::UTCTimeZone());
  absl::TimeZone zone;
  // Abseil keeps loaded zones by name, so the second name is a new lookup and warns again.
  for (const char* name : {"America/Los_Angeles", "crit:crit:America/Los_Angeles"}) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(absl::LoadTimeZone(name, &zone));
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::MatchesRegex(
                    "W[^\n]* RAW: Falling back to critical America/Los_Angeles zoneinfo data\n"));
    EXPECT_EQ(zone.At(summer).offset, -7 * 3600);
    // 180 days after 1 July is 28 December, when standard time holds.
    EXPECT_EQ(zone.At(summer + absl::Hours(24 * 180)).offset, -8 * 3600);
  }
  for (const char* name : {"America/Los", "Europe/Paris", "mem:America/Los_Angeles"}) {
    EXPECT_FALSE(absl::LoadTimeZone(name, &zone)) << name;
  }
}

TEST(ZoneSource, TheSystemIsAskedFirstAndKnowsTheUnknownZoneAsGmt) {
  std::vector<std::string> asked;
  const auto system = [&](const std::string& name) {
    asked.push_back(name);
    return nullptr;
  };
  EXPECT_EQ(ZoneInfoSourceFactory("Etc/Unknown", system), nullptr);
  EXPECT_NE(ZoneInfoSourceFactory("America/Los_Angeles", system), nullptr);
  EXPECT_THAT(asked, testing::ElementsAre("Etc/GMT", "America/Los_Angeles"));
}

TEST(ZoneSource, ReadingAndSkippingStopAtTheEnd) {
  const test::Bytes file =
      test::ReadFile(test::SourcePath("src/base/time/zoneinfo/America/Los_Angeles"));
  const ZoneSource source =
      ZoneInfoSourceFactory("America/Los_Angeles", [](const std::string&) { return nullptr; });
  test::Bytes read(file.size());
  EXPECT_EQ(source->Skip(4), 0);
  // Asks for four bytes more than are left after the skip, so the read has to stop early and
  // return the shorter length.
  read.resize(source->Read(read.data(), read.size()));
  EXPECT_EQ(read, test::Bytes(file.begin() + 4, file.end()));
  EXPECT_EQ(source->Skip(SIZE_MAX), 0);
  EXPECT_EQ(source->Read(read.data(), 1), 0);
}

}  // namespace
