// The targets and phrases of one detector, as a model file holds them. Target k is the network's
// output k, and a phrase is some targets in the order in which they must be heard.

#pragma once

#include <cstdint>

#include "speech/dorix/memory/byte_buffer.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

// For the floor of the low-confidence band: there is no band.
inline constexpr float kSameAsThreshold = -1;

struct TargetConfig {
  int16_t smoothing_window_size = 0;  // In frames.
  float threshold = 0;
};

struct HotwordConfig {
  float threshold = 0;
  int16_t num_targets = 0;
  const uint16_t* target_ids = nullptr;
  uint32_t phrase_size = 0;
  const char* phrase = nullptr;
  float lower_threshold = kSameAsThreshold;
  float enrollment_threshold = kSameAsThreshold;
  int16_t score_target_id = -1;
};

struct DeepHotwordConfig {
  uint32_t num_hotwords = 0;
  uint32_t num_targets = 0;
  HotwordConfig* hotwords = nullptr;
  TargetConfig* targets = nullptr;
  uint32_t sliding_window_size = 0;  // In frames.
};

TargetConfig* TargetConfigRead(ByteBuffer* cursor, TargetConfig* out, bool* ok, MemoryArena* arena);
HotwordConfig* HotwordConfigRead(ByteBuffer* cursor, HotwordConfig* out, bool* ok,
                                 MemoryArena* arena);
DeepHotwordConfig* DeepHotwordConfigRead(ByteBuffer* cursor, DeepHotwordConfig* out, bool* ok,
                                         MemoryArena* arena);

}  // namespace dorix
