// A program of its own, since linking an embedded table in changes every lookup.

#include <gmock/gmock.h>

#include <array>

#include "absl/time/time.h"
#include "base/time/zone_info_source.h"

namespace {

// The smallest TZif file: no transitions and one type, 256 seconds ahead of UTC.
constexpr std::array<uint8_t, 54> OddZone() {
  std::array<uint8_t, 54> zone = {'T', 'Z', 'i', 'f'};
  zone[39] = 1;  // Types.
  zone[43] = 4;  // Bytes of abbreviations.
  zone[46] = 1;  // The type's offset, big-endian.
  zone[50] = 'O';
  zone[51] = zone[52] = 'D';
  return zone;
}

constexpr auto kOddZone = OddZone();
constexpr ZoneTableEntry kTable[] = {
    {"America/Los_Angeles", kOddZone.data(), kOddZone.size(), {}},
    {"Etc/GMT", kOddZone.data(), kOddZone.size(), {}},
    {"Test/Only", kOddZone.data(), kOddZone.size(), {}},
};

TEST(EmbeddedZones, ArePreferredToTheSystemsAndTheBuiltInOne) {
  absl::TimeZone zone;
  testing::internal::CaptureStderr();
  for (const char* name : {"America/Los_Angeles", "Etc/Unknown", "mem:mem:Test/Only"}) {
    EXPECT_TRUE(absl::LoadTimeZone(name, &zone)) << name;
    EXPECT_EQ(zone.At(absl::UnixEpoch()).offset, 256) << name;
  }
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::MatchesRegex("I[^\n]* RAW: Using embedded zoneinfo data\n"));

  EXPECT_FALSE(absl::LoadTimeZone("Test/Other", &zone));
  EXPECT_TRUE(absl::LoadTimeZone("crit:America/Los_Angeles", &zone));
  EXPECT_EQ(zone.At(absl::UnixEpoch()).offset, -8 * 3600);
}

}  // namespace

const ZoneTableEntry* velnordata_third_party_tz::zoneinfo_embedded_create() { return kTable; }
size_t velnordata_third_party_tz::zoneinfo_embedded_size() { return std::size(kTable); }
