#include "speech/dorix/hotword/deep_hotword_config.h"

#include "speech/dorix/memory/record.h"

namespace dorix {
namespace {

constexpr auto kTargetFields =
    Record<TargetConfig>("TargetConfig",  //
                         Required(1, "smoothing_window_size", &TargetConfig::smoothing_window_size),
                         Required(2, "threshold", &TargetConfig::threshold));

constexpr auto kHotwordFields = Record<HotwordConfig>(
    "HotwordConfig",  //
    Required(1, "threshold", &HotwordConfig::threshold),
    Required(2, "num_targets", &HotwordConfig::num_targets),
    Required(3, "target_ids", &HotwordConfig::target_ids, InPlace(&HotwordConfig::num_targets, 2)),
    Optional(4, "phrase", &HotwordConfig::phrase,
             InPlace(&HotwordConfig::phrase_size, 1).CuttingItsCount()),
    Optional(5, "lower_threshold", &HotwordConfig::lower_threshold),
    Optional(6, "enrollment_threshold", &HotwordConfig::enrollment_threshold),
    Optional(7, "score_target_id", &HotwordConfig::score_target_id),
    Optional(251, "phrase_size", &HotwordConfig::phrase_size));

constexpr auto kDeepHotwordFields = Record<DeepHotwordConfig>(
    "DeepHotwordConfig",  //
    Required(1, "num_hotwords", &DeepHotwordConfig::num_hotwords),
    Required(2, "num_targets", &DeepHotwordConfig::num_targets),
    Required(3, "hotwords", &DeepHotwordConfig::hotwords,
             RecordArray(&DeepHotwordConfig::num_hotwords, HotwordConfigRead)),
    Required(4, "targets", &DeepHotwordConfig::targets,
             RecordArray(&DeepHotwordConfig::num_targets, TargetConfigRead)),
    Required(5, "sliding_window_size", &DeepHotwordConfig::sliding_window_size));

}  // namespace

TargetConfig* TargetConfigRead(ByteBuffer* cursor, TargetConfig* out, bool* ok,
                               MemoryArena* arena) {
  return kTargetFields.Read(cursor, out, ok, arena);
}

HotwordConfig* HotwordConfigRead(ByteBuffer* cursor, HotwordConfig* out, bool* ok,
                                 MemoryArena* arena) {
  return kHotwordFields.Read(cursor, out, ok, arena);
}

DeepHotwordConfig* DeepHotwordConfigRead(ByteBuffer* cursor, DeepHotwordConfig* out, bool* ok,
                                         MemoryArena* arena) {
  return kDeepHotwordFields.Read(cursor, out, ok, arena);
}

}  // namespace dorix
