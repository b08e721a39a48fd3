/*
 * Turns a detector's configuration into integer settings in an arena, with windows counted in
 * posteriors and thresholds in Q15. The search and the state allocation later index and divide by
 * these values without checking them again, so each phrase is checked as it is built. The first
 * refusal or failed allocation ends the build with null, and what was already taken stays in the
 * arena.
 */
#include "speech/dorix/hotword/deep_hotword_data.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace dorix {
namespace {

// The path search keeps positions within the window in 16 bits.
constexpr int64_t kMaxSlidingWindowSize = 1 << 16;

uint16_t ToScore(float value) {
  return static_cast<uint16_t>(SaturateToInt32(value * kCertainScore));
}

// The sentinel is compared before scaling. A floor equal to the threshold leaves an empty band, so
// such a phrase never fires with low confidence.
uint16_t BandFloor(float floor, uint16_t threshold) {
  return floor == kSameAsThreshold ? threshold : ToScore(floor);
}

// At least 1, since the moving average divides by its window: 90 frames at 3 per posterior give
// 30, and 2 frames still give 1.
int64_t ToPosteriors(int64_t frames, int64_t frames_between_posteriors) {
  return std::max<int64_t>(DivideOrZero(frames, frames_between_posteriors), 1);
}

// The search reads a phrase's last target, so there must be one. A negative score target passes,
// as it means that none is set.
bool NamesOnlyTargets(const HotwordConfig& config, int32_t num_targets) {
  return config.num_targets > 0 && config.score_target_id < num_targets &&
         std::all_of(config.target_ids, config.target_ids + config.num_targets,
                     [&](uint16_t id) { return id < num_targets; });
}

template <typename T>
bool CopyArray(const T* source, int64_t count, T** out, MemoryArena* arena) {
  if (!MemoryArenaAllocArray(count, out, arena)) return false;
  std::copy_n(source, count, *out);
  return true;
}

bool BuildPhrase(const HotwordConfig& config, int32_t num_targets, HotwordPhraseData* phrase,
                 MemoryArena* arena) {
  // Set first, as either floor may copy it. With 0.5 and a floor of 0.25 the band runs from 8192
  // to 16383.
  phrase->threshold = ToScore(config.threshold);
  phrase->lower_threshold = BandFloor(config.lower_threshold, phrase->threshold);
  phrase->enrollment_threshold = BandFloor(config.enrollment_threshold, phrase->threshold);
  phrase->num_targets = config.num_targets;
  phrase->phrase_size = static_cast<int32_t>(config.phrase_size);
  phrase->score_target_id = config.score_target_id;
  return phrase->lower_threshold <= phrase->threshold &&
         phrase->enrollment_threshold <= phrase->threshold &&
         NamesOnlyTargets(config, num_targets) &&
         CopyArray(config.target_ids, config.num_targets, &phrase->target_ids, arena) &&
         CopyArray(config.phrase, config.phrase_size, &phrase->phrase, arena);
}

}  // namespace

DeepHotwordData* DeepHotwordDataAlloc(uint32_t ms_per_frame, uint32_t frames_between_posteriors,
                                      const DeepHotwordConfig* config, DeepHotwordData* out,
                                      MemoryArena* arena) {
  const int64_t window = ToPosteriors(config->sliding_window_size, frames_between_posteriors);
  // Without phrases the longest would have 0 targets, and the state's count of back-pointers would
  // turn negative. A window of 65536 is still allowed, as its last position is 65535.
  if (config->num_hotwords == 0 || window > kMaxSlidingWindowSize) return nullptr;

  DeepHotwordData* const data = MemoryArenaNew(out, arena);
  if (data == nullptr || !MemoryArenaAllocArray(config->num_hotwords, &data->hotwords, arena) ||
      !MemoryArenaAllocArray(config->num_targets, &data->targets, arena)) {
    return nullptr;
  }
  data->num_hotwords = static_cast<int32_t>(config->num_hotwords);
  data->num_targets = static_cast<int32_t>(config->num_targets);
  data->sliding_window_size = static_cast<int32_t>(window);
  data->ms_per_frame = ms_per_frame;
  data->frames_between_posteriors = frames_between_posteriors;

  for (int32_t i = 0; i < data->num_hotwords; ++i) {
    HotwordPhraseData* const phrase = &data->hotwords[i];
    if (!BuildPhrase(config->hotwords[i], data->num_targets, phrase, arena)) return nullptr;
    // The state sizes its back-pointers and firing frames by the longest phrase.
    data->max_phrase_targets = std::max(data->max_phrase_targets, phrase->num_targets);
  }
  for (int32_t i = 0; i < data->num_targets; ++i) {
    const TargetConfig& target = config->targets[i];
    const int64_t smoothing = ToPosteriors(target.smoothing_window_size, frames_between_posteriors);
    data->targets[i] = {static_cast<uint16_t>(smoothing), ToScore(target.threshold)};
  }
  return data;
}

}  // namespace dorix
