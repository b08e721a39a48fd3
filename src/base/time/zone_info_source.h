// Where Abseil's civil-time conversions get the rules of a time zone.

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "absl/time/internal/cctz/include/cctz/zone_info_source.h"

// One zone of a table that is sorted by name. The layout is that of the embedded zone library.
struct ZoneTableEntry {
  const char* name;
  const uint8_t* data;  // In the TZif format.
  uint64_t size;
  uint8_t reserved[16];
};

// The embedded zone library, which a process may or may not link in.
namespace velnordata_third_party_tz {
[[gnu::weak, gnu::visibility("default")]] const ZoneTableEntry* zoneinfo_embedded_create();
[[gnu::weak, gnu::visibility("default")]] size_t zoneinfo_embedded_size();
}  // namespace velnordata_third_party_tz

using ZoneSource = std::unique_ptr<absl::time_internal::cctz::ZoneInfoSource>;

// Tries the embedded library, then `default_factory` (the system's files), and last the one zone
// that is built in. The prefixes "mem:" and "crit:" ask for the first and the last alone. Null when
// none has the zone.
ZoneSource ZoneInfoSourceFactory(
    const std::string& name, const std::function<ZoneSource(const std::string&)>& default_factory);
