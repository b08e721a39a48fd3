// The records of an endpointer model file.

#pragma once

#include <cstdint>

#include "speech/dorix/frontend/frontend_config.h"
#include "speech/dorix/memory/byte_buffer.h"
#include "speech/dorix/memory/memory_arena.h"
#include "speech/dorix/memory/model_id.h"
#include "speech/dorix/nn/nn_config.h"

namespace dorix {

inline constexpr uint16_t kEndpointerRootHash = 0x2525;
inline constexpr uint16_t kEndpointerRootVersion = 0;

// All in scored frames. The windows are those over which speech frames are counted.
struct EndpointerMachineConfig {
  int32_t endpoint_margin = 20;  // Added before an onset and after an offset.
  int32_t onset_window = 15;
  int32_t speech_on_window = 40;
  int32_t offset_window = 15;
  int32_t onset_detect_dur = 9;
  int32_t onset_confirm_dur = 8;
  int32_t on_maintain_dur = 10;
  int32_t offset_confirm_dur = 12;
};

struct EndpointerConfig {
  float speech_threshold = 0;
  uint32_t reserved_2 = 2;
  uint32_t output_index = 0;  // The network output that is held against the threshold.
  FrontendConfig frontend_config;
  EndpointerMachineConfig machine_config;
  uint32_t reserved_6 = 0;
};

struct EndpointerMemmapRoot : ModelIdTrailer {
  EndpointerConfig endpointer_config;
  NnModelConfig* network = nullptr;
};

EndpointerMemmapRoot* EndpointerRootRead(ByteBuffer* cursor, EndpointerMemmapRoot* out, bool* ok,
                                         MemoryArena* arena);

}  // namespace dorix
