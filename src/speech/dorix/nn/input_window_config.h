// How a model file describes a network's input window. The readers are silent.

#pragma once

#include <cstdint>

#include "speech/dorix/memory/byte_buffer.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

// The members are those of InputWindow.
struct InputWindowParams {
  uint16_t left_context = 0;
  uint16_t right_context = 0;
  uint32_t stride = 0;
  uint32_t delay = 0;
  uint32_t count = 1;
};

struct InputWindowConfig {
  InputWindowParams params;
};

InputWindowParams* InputWindowParamsRead(ByteBuffer* cursor, InputWindowParams* out, bool* ok,
                                         MemoryArena* arena);
InputWindowConfig* InputWindowConfigRead(ByteBuffer* cursor, InputWindowConfig* out, bool* ok,
                                         MemoryArena* arena);

}  // namespace dorix
