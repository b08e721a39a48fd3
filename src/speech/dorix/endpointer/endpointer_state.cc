/*
 * Builds the endpointer's shared data and the state of one stream, and scores one window at a
 * time. The data joins the frontend, the window's shape and the network, and is refused if they do
 * not fit together or cost too much. For scoring, a window goes from the frontend's history to the
 * input buffer, through the network, and then as a speech flag to the state machine.
 */
#include "speech/dorix/endpointer/endpointer_state.h"

#include <algorithm>

#include "base/cost_limits.h"
#include "speech/dorix/frontend/frontend.h"
#include "speech/dorix/nn/input_window_cursor.h"
#include "speech/dorix/nn/nn_forward.h"

namespace dorix {

// Adds up work that falls due at two rates: the frontend's for every frame step, the network's and
// the machine's for every stacked window. It reads the model and the window, so both must be set
// before.
int64_t EndpointerOperationsPerSecond(const EndpointerData* data, uint32_t sample_rate) {
  const FrontendData& frontend = data->frontend_data;
  const int64_t window =
      NnModelStepOperations(data->model, &data->window, frontend.filterbank_data.num_channels) +
      EndpointerMachineUpdateOperations(&data->config.machine_config) +
      kOperationsPerCall;  // The ideal buffer makes a call of every step.
  return OperationsOver(sample_rate, frontend.frame_step, FrontendFrameOperations(&frontend)) +
         OperationsOver(sample_rate, static_cast<int64_t>(FrontendSamplesPerWindow(&frontend)),
                        window);
}

EndpointerData* EndpointerDataAlloc(const EndpointerConfig* config, const FrontendParams* params,
                                    const NnModelConfig* network, MemoryArena* arena) {
  auto* const data = MemoryArenaNew<EndpointerData>(nullptr, arena);
  if (data == nullptr) return nullptr;
  // Copied, because EndpointerDataCreate passes a configuration that lives in a local.
  data->config = *config;
  const FrontendData* const frontend =
      FrontendDataAlloc(&config->frontend_config, params, kConfiguredContext, kConfiguredContext,
                        &data->frontend_data, arena);
  if (frontend == nullptr) return nullptr;
  // The contexts are taken from the frontend as built, since it was asked to use the configured
  // ones.
  data->window.left_context = frontend->stacker_left_context;
  data->window.right_context = frontend->stacker_right_context;
  data->window.stride = 1;
  data->window.count = 1;
  data->model = NnModelAlloc(/*stacker_step=*/0, network, nullptr, arena);

  // The order matters: the tests after the first need a model, and the trial allocation at the end
  // reads the finished data. It shows that a state will fit before any caller asks for one.
  const bool ok =
      data->model != nullptr && config->output_index < NnModelOutputSize(data->model) &&
      NnModelAcceptsWindow(data->model, &data->window, frontend->filterbank_data.num_channels) &&
      EndpointerMachineConfigIsUsable(&config->machine_config) &&
      EndpointerOperationsPerSecond(data, params->sample_rate) <= kMaxOperationsPerSecond &&
      FitsOneObject([&](MemoryArena* trial) { return EndpointerStateAlloc(data, nullptr, trial); });
  return ok ? data : nullptr;
}

EndpointerState* EndpointerStateAlloc(const EndpointerData* data, EndpointerState* out,
                                      MemoryArena* arena) {
  EndpointerState* const state = MemoryArenaNew(out, arena);
  if (state == nullptr) return nullptr;
  state->data = data;
  // One frame of history goes with EndpointerScoreWindow, which gathers with no frames back.
  if (!EndpointerMachineStateAlloc(&state->machine, &data->config.machine_config, arena) ||
      !FrontendStateAlloc(/*history_frames=*/1, &data->frontend_data, &state->frontend_state,
                          arena)) {
    return nullptr;
  }
  // The first layer runs from the first window on, whatever context that has.
  const InputWindow no_context;
  state->nn_state = NnStateAlloc(&no_context, data->model, arena);
  state->input_buffer_size = NnModelInputBufferSize(data->model);
  const bool ok = state->nn_state != nullptr &&
                  MemoryArenaAllocArray(state->input_buffer_size, &state->input_buffer, arena,
                                        {/*preceding=*/0, kNnInputGroupSize});
  return ok ? state : nullptr;
}

// Clears each part that carries something from one window to the next. One left out would let the
// earlier audio influence the new stream.
void EndpointerStateReset(EndpointerState* state) {
  FrontendStateReset(&state->frontend_state);
  std::fill_n(state->input_buffer, state->input_buffer_size, 0);
  NnStateReset(state->nn_state);
  EndpointerMachineStateReset(&state->machine);
}

bool EndpointerScoreWindow(EndpointerState* state) {
  const EndpointerData& data = *state->data;
  InputWindowCursor cursor;
  InputWindowCursorInit(&data.window, &data.frontend_data, &state->frontend_state,
                        /*frames_back=*/0, &cursor);
  InputWindowGather(&cursor, 0, state->input_buffer);
  // The window must be gathered before the stacker moves on. Moving on before the network runs
  // means that a window without an output is used up too.
  FrontendAdvanceStacker(&data.frontend_data, &state->frontend_state);

  const int16_t* const outputs = NnForward(state->input_buffer, data.model, state->nn_state);
  // The machine is not updated for such a window, so its frame indices count scored windows only.
  if (outputs == nullptr) return false;
  const float score_q15 = outputs[data.config.output_index];
  // The outputs are 16-bit integers with 32768 standing for 1. A threshold of 0.5 becomes 16384,
  // which itself counts as speech; a threshold of 1 is never reached, as the largest output is
  // 32767.
  EndpointerMachineUpdate(score_q15 >= data.config.speech_threshold * 32768, &state->machine);
  return true;
}

}  // namespace dorix
