/*
 * Serves time zone rules from tables in memory, with the caller's factory tried between the
 * embedded table and the built-in one. Both tables go through the same search, and a hit is
 * wrapped in a reader that hands out the zone's bytes in order. A null source means "not here" and
 * moves the search on to the next place.
 */
#include "base/time/zone_info_source.h"

#include <algorithm>
#include <atomic>
#include <string_view>

#include "absl/base/internal/raw_logging.h"
#include "absl/types/span.h"

namespace {

using ZoneTable = absl::Span<const ZoneTableEntry>;

class MemZoneInfoSource : public absl::time_internal::cctz::ZoneInfoSource {
 public:
  // Only a view is kept, so the table's bytes must outlive the source.
  explicit MemZoneInfoSource(const ZoneTableEntry& zone) : unread_(zone.data, zone.size) {}

  size_t Read(void* destination, size_t size) override {
    const size_t count = std::min(size, unread_.size());
    std::copy_n(unread_.data(), count, static_cast<uint8_t*>(destination));
    unread_.remove_prefix(count);
    return count;
  }

  int Skip(size_t offset) override {
    // The clamp keeps remove_prefix within its precondition. Skipping past the end leaves nothing
    // to read and still reports success.
    unread_.remove_prefix(std::min(offset, unread_.size()));
    return 0;
  }

 private:
  absl::Span<const uint8_t> unread_;
};

using CriticalZoneInfoSource = MemZoneInfoSource;

ZoneTable CriticalZoneInfoTable() {
  static constexpr uint8_t kLosAngeles[] = {
#include "los_angeles.inc"
  };
  static constexpr ZoneTableEntry kZones[] = {
      {"America/Los_Angeles", kLosAngeles, sizeof(kLosAngeles), {}}};
  // The returned span points into this array, which is why it and the bytes are static.
  return kZones;
}

// The name may stand behind any number of copies of the table's `prefix`.
const ZoneTableEntry* FindZone(ZoneTable table, std::string_view prefix, std::string_view name) {
  while (name.substr(0, prefix.size()) == prefix) name.remove_prefix(prefix.size());
  // This finds the first entry not less than the name, which may be a later zone or the end, so
  // equality is checked below. The search depends on the table being sorted.
  const auto* const zone = std::partition_point(
      table.begin(), table.end(), [&](const ZoneTableEntry& entry) { return entry.name < name; });
  return zone != table.end() && zone->name == name ? zone : nullptr;
}

ZoneSource OpenEmbedded(std::string_view name) {
  using velnordata_third_party_tz::zoneinfo_embedded_create;
  using velnordata_third_party_tz::zoneinfo_embedded_size;
  // A weak function that was not linked in has a null address, and calling it would crash.
  if (zoneinfo_embedded_create == nullptr) return nullptr;
  static std::atomic<bool> announced{false};
  // exchange returns the old value, so just one thread logs this.
  if (!announced.exchange(true)) ABSL_RAW_LOG(INFO, "Using embedded zoneinfo data");
  const ZoneTableEntry* const zone =
      FindZone({zoneinfo_embedded_create(), zoneinfo_embedded_size()}, "mem:", name);
  return zone != nullptr ? std::make_unique<MemZoneInfoSource>(*zone) : nullptr;
}

ZoneSource OpenCritical(std::string_view name) {
  const ZoneTableEntry* const zone = FindZone(CriticalZoneInfoTable(), "crit:", name);
  if (zone == nullptr) return nullptr;
  ABSL_RAW_LOG(WARNING, "Falling back to critical %s zoneinfo data", zone->name);
  return std::make_unique<CriticalZoneInfoSource>(*zone);
}

}  // namespace

ZoneSource ZoneInfoSourceFactory(
    const std::string& name, const std::function<ZoneSource(const std::string&)>& default_factory) {
  // The default factory, too, is then asked for "Etc/GMT".
  if (name == "Etc/Unknown") return ZoneInfoSourceFactory("Etc/GMT", default_factory);
  if (ZoneSource source = OpenEmbedded(name)) return source;
  if (ZoneSource source = default_factory(name)) return source;
  return OpenCritical(name);
}
