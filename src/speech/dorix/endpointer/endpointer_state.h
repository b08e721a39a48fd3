// The endpointer's parts, put together: the frontend makes windows of features, the network takes
// each for speech or not, and the machine turns that into events.

#pragma once

#include <cstdint>

#include "speech/dorix/endpointer/endpointer_config.h"
#include "speech/dorix/endpointer/endpointer_machine.h"
#include "speech/dorix/frontend/structs.h"
#include "speech/dorix/memory/memory_arena.h"
#include "speech/dorix/nn/input_window.h"
#include "speech/dorix/nn/nn_model.h"
#include "speech/dorix/nn/nn_state.h"

namespace dorix {

struct EndpointerData {
  EndpointerConfig config;
  FrontendData frontend_data;
  InputWindow window;  // The whole stacked window, as it is.
  NnModel* model = nullptr;
};

struct EndpointerState {
  const EndpointerData* data = nullptr;
  FrontendState frontend_state;
  uint32_t input_buffer_size = 0;
  int16_t* input_buffer = nullptr;
  NnState* nn_state = nullptr;
  EndpointerMachineState machine;
};

// Fails without a network, for parts that cannot run or do not fit each other, and when a state
// would be too large or too slow.
EndpointerData* EndpointerDataAlloc(const EndpointerConfig* config, const FrontendParams* params,
                                    const NnModelConfig* network, MemoryArena* arena);

// The work of one second of audio, for data that is otherwise complete: the frontend's frames, and
// the network, the machine and the call from Java for each window.
int64_t EndpointerOperationsPerSecond(const EndpointerData* data, uint32_t sample_rate);

EndpointerState* EndpointerStateAlloc(const EndpointerData* data, EndpointerState* out,
                                      MemoryArena* arena);

void EndpointerStateReset(EndpointerState* state);

// Consumes the window that the frontend has ready. False when the network has no output for it, and
// so the machine was not stepped.
bool EndpointerScoreWindow(EndpointerState* state);

}  // namespace dorix
