/*
 * Wraps the endpointer's data and state in handles that own their arenas, and runs the loop that
 * feeds them audio. Creating a data handle reads the model into a root record, builds the data
 * from it and checks the model id. EndpointerProcess passes samples to the frontend, and each time
 * a window is complete has it scored.
 */
#include "speech/dorix/endpointer/endpointer.h"

#include <algorithm>
#include <memory>
#include <new>

#include "speech/dorix/endpointer/endpointer_handles.h"
#include "speech/dorix/frontend/frontend.h"

namespace dorix {

EndpointerDataHandle* EndpointerDataCreate(const void* model, size_t size, uint32_t sample_rate) {
  std::unique_ptr<EndpointerDataHandle> handle(new (std::nothrow) EndpointerDataHandle);
  if (handle == nullptr) return nullptr;
  ByteBuffer file = ByteBufferForReading(model, size);
  EndpointerMemmapRoot root;
  bool ok = false;
  // The root is a local, while what its reader allocates goes to the handle's arena. An early
  // return destroys the handle and the arena with it.
  if (EndpointerRootRead(&file, &root, &ok, &handle->arena) == nullptr) return nullptr;

  const FrontendParams params{sample_rate};
  // Copied out of the root, which is gone after the return, so that EndpointerModelId can still
  // use it.
  handle->id = static_cast<const ModelIdTrailer&>(root);
  handle->data =
      EndpointerDataAlloc(&root.endpointer_config, &params, root.network, &handle->arena);
  ok = handle->data != nullptr && CheckModelId(root, file.data, size, ShortModelId::kUnchecked);
  return ok ? handle.release() : nullptr;
}

void EndpointerDataFree(EndpointerDataHandle* data) { delete data; }

uint64_t EndpointerIdealBufferSamples(const EndpointerDataHandle* data) {
  return FrontendSamplesPerWindow(&data->data->frontend_data);
}

std::string_view EndpointerModelId(const EndpointerDataHandle* data) {
  return ModelIdText(data->id);
}

EndpointerStateHandle* EndpointerStateCreate(const EndpointerDataHandle* data) {
  std::unique_ptr<EndpointerStateHandle> handle(new (std::nothrow) EndpointerStateHandle);
  if (handle == nullptr) return nullptr;
  // The state keeps a pointer to the data, not a copy, which is why the data must outlive it.
  handle->state = EndpointerStateAlloc(data->data, nullptr, &handle->arena);
  return handle->state != nullptr ? handle.release() : nullptr;
}

void EndpointerStateFree(EndpointerStateHandle* handle) { delete handle; }

void EndpointerReset(EndpointerStateHandle* handle) { EndpointerStateReset(handle->state); }

bool EndpointerProcess(EndpointerStateHandle* handle, const int16_t* samples, size_t count,
                       size_t* consumed, EndpointerResult* result) {
  EndpointerState* const state = handle->state;
  const FrontendData* const frontend = &state->data->frontend_data;
  // `samples` must already point at the first sample not yet taken. With `count` 1000 and
  // `*consumed` 400, 600 samples are offered, starting at `samples` itself. A `*consumed` beyond
  // `count` offers none.
  size_t remaining = count - std::min(*consumed, count);
  do {
    const size_t taken = FrontendAddSamples(samples, remaining, frontend, &state->frontend_state);
    samples += taken;
    remaining -= taken;
    *consumed += taken;
    // Scoring is tried only when the frontend reports a window. If the network gives no output for
    // it, the loop goes on with the remaining samples.
    if (FrontendProcessFrames(frontend, &state->frontend_state) && EndpointerScoreWindow(state)) {
      // This is the current run, reported for each scored frame, so a return of true does not mean
      // that the event has changed.
      result->event = state->machine.event;
      result->event_timestamp_ms = frontend->frame_step_ms * state->machine.event_frame_index;
      return true;
    }
  } while (remaining > 0);
  return false;
}

}  // namespace dorix
