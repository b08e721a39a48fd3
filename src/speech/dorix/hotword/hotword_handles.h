// What lies behind the handles of hotword.h. Destroying one releases everything built for it.

#pragma once

#include "speech/dorix/hotword/hotword.h"
#include "speech/dorix/hotword/hotword_data.h"
#include "speech/dorix/hotword/hotword_state.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

struct HotwordDataHandle {
  MemoryArena arena;
  HotwordData* data = nullptr;
  const char* model_id = nullptr;  // In the caller's bytes.
};

struct HotwordStateHandle {
  MemoryArena arena;
  HotwordState* state = nullptr;
};

}  // namespace dorix
