// What lies behind the opaque handles of endpointer.h. Each one's arena holds all that was built
// for it, and frees an embedded network's resources too.

#pragma once

#include "speech/dorix/endpointer/endpointer_state.h"
#include "speech/dorix/memory/memory_arena.h"
#include "speech/dorix/memory/model_id.h"

namespace dorix {

struct EndpointerDataHandle {
  MemoryArena arena;
  const EndpointerData* data = nullptr;
  ModelIdTrailer id;
};

struct EndpointerStateHandle {
  MemoryArena arena;
  EndpointerState* state = nullptr;
};

}  // namespace dorix
