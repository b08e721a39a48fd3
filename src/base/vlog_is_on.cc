#include "base/vlog_is_on.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "absl/base/internal/raw_logging.h"
#include "absl/base/internal/spinlock.h"
#include "base/arithmetic.h"
#include "base/commandlineflags.h"

std::atomic<int32_t> FLAGS_v{0};

namespace {

using absl::base_internal::SpinLock;
using absl::base_internal::SpinLockHolder;

// A site's word holds its level in the high half, and in the low half the generation it is from.
constexpr int kLevelShift = 16;
constexpr int16_t kNoPattern = INT16_MIN;

// Never freed, since readers walk the list without a lock.
struct ModuleLevel {
  const std::string pattern;
  std::atomic<int> level;
  ModuleLevel* const next;
};

SpinLock writer_lock(absl::kConstInit, absl::base_internal::SCHEDULE_KERNEL_ONLY);
std::atomic<ModuleLevel*> newest_module{nullptr};
std::atomic<uint16_t> generation{1};  // Never 0, which marks a site that has not been resolved.

const char* const FLAGS_vmodule = "";

bool GlobMatches(std::string_view pattern, std::string_view text) {
  size_t p = 0;
  size_t t = 0;
  // Only the latest "*" ever has to take more of the text.
  size_t after_star = 0;
  size_t star_end = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      after_star = ++p;
      star_end = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (after_star > 0) {
      p = after_star;
      t = ++star_end;
    } else {
      return false;
    }
  }
  return pattern.find_first_not_of('*', p) == std::string_view::npos;
}

template <typename Predicate>
ModuleLevel* FindModule(Predicate wants_pattern) {
  ModuleLevel* entry = newest_module;
  while (entry != nullptr && !wants_pattern(entry->pattern)) entry = entry->next;
  return entry;
}

// The newest entry that equals the pattern or matches it as text gives the previous level. The one
// that equals it takes the new level even behind a newer, wider entry, which still decides for the
// modules that it matches.
int UpdateModules(std::string_view pattern, int level) {
  std::optional<int> previous;
  for (ModuleLevel* entry = newest_module; entry != nullptr; entry = entry->next) {
    if (entry->pattern == pattern) {
      const int old = entry->level.exchange(level);
      if (!previous) previous = old;
    } else if (!previous && GlobMatches(entry->pattern, pattern)) {
      previous = entry->level.load();
    }
  }
  if (previous) return *previous;
  newest_module = new ModuleLevel{std::string(pattern), level, newest_module};
  return FLAGS_v;
}

int16_t LevelOfFile(std::string_view file) {
  constexpr std::string_view kInline = "-inl";
  const size_t start = file.rfind('/') + 1;  // 0 when there is no directory.
  std::string_view module = file.substr(start, file.find('.', start) - start);
  if (module.size() >= kInline.size() && module.substr(module.size() - kInline.size()) == kInline) {
    module.remove_suffix(kInline.size());
  }
  const std::string_view path = file.substr(0, start + module.size());

  const ModuleLevel* const entry = FindModule([&](std::string_view pattern) {
    return GlobMatches(pattern, pattern.find('/') != std::string_view::npos ? path : module);
  });
  if (entry == nullptr) return kNoPattern;
  return std::max<int16_t>(SaturateToInt16(entry->level.load()), kNoPattern + 1);
}

}  // namespace

int SetVLOGLevel(std::string_view pattern, int level) {
  const SpinLockHolder lock(&writer_lock);
  const int previous = UpdateModules(pattern, level);
  generation = generation % UINT16_MAX + 1;
  if (VLOG_IS_ON(1)) {
    ABSL_RAW_LOG(INFO, "Set VLOG level for \"%s\" to %d", std::string(pattern).c_str(), level);
  }
  return previous;
}

bool ParseVModule(const char* /*flag_name*/, const std::string& value) {
  for (size_t item = 0; item < value.size();) {
    const size_t end = std::min(value.find(',', item), value.size());
    const size_t equals = value.find('=', item);
    if (equals >= end) break;
    const char* const digits = value.c_str() + equals + 1;
    char* after_digits = nullptr;
    const int64_t level = std::strtoll(digits, &after_digits, 10);
    if (after_digits != digits) SetVLOGLevel({&value[item], equals - item}, SaturateToInt32(level));
    item = end + 1;
  }
  return true;
}

void InitVModule() {
  // The setting is not a registered flag, so this logs the one warning of start-up.
  RegisterValidateFunction(&FLAGS_vmodule, ParseVModule);
  ParseVModule("vmodule", FLAGS_vmodule);
}

bool VLogIsOn(VLogSite* site, int level, const char* file) {
  const uint16_t current = generation;
  uint32_t word = *site;
  auto site_level = static_cast<int16_t>(word >> kLevelShift);
  if (static_cast<uint16_t>(word) != current) {
    site_level = LevelOfFile(file);
    // If another thread got there first, its answer may be the newer one.
    site->compare_exchange_strong(word, static_cast<uint32_t>(site_level) << kLevelShift | current);
  }
  return (site_level == kNoPattern ? FLAGS_v.load() : site_level) >= level;
}
