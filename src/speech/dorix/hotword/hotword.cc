/*
 * Wraps model data and recognizer state in handles that each own the arena their contents are
 * allocated from. Creation either completes or frees what it took and returns null. Processing
 * passes samples to the recognizer's state, then may take some more so that a caller working in
 * whole steps has none left over.
 */
#include "speech/dorix/hotword/hotword.h"

#include <memory>
#include <new>

#include "speech/dorix/frontend/frontend.h"
#include "speech/dorix/hotword/hotword_cost.h"
#include "speech/dorix/hotword/hotword_handles.h"
#include "speech/dorix/hotword/hotword_process.h"

namespace dorix {

HotwordDataHandle* HotwordDataCreate(const void* bytes, size_t size, uint32_t sample_rate,
                                     void* event_callback_context,
                                     HotwordEventCallback event_callback) {
  // Owns the handle and its arena until release, so each early return below frees both.
  std::unique_ptr<HotwordDataHandle> handle(new (std::nothrow) HotwordDataHandle);
  if (handle == nullptr) return nullptr;

  ByteBuffer file = ByteBufferForReading(bytes, size);
  HotwordMemmapRoot root;
  bool ok = false;
  HotwordRootRead(&file, &root, &ok, &handle->arena);
  // The id is checked only on a root that was read successfully. The upgrade follows, so the data
  // is built from the upgraded form.
  if (!ok || !CheckModelId(root, file.data, file.size, ShortModelId::kRefused)) return nullptr;
  HotwordRootUpgrade(&root);

  const HotwordParams params = {sample_rate, event_callback, event_callback_context};
  handle->model_id = root.model_id;
  handle->data = HotwordDataAlloc(&params, &root.model_config, root.main_network,
                                  root.first_stage_network, root.verifier_network, &handle->arena);
  return handle->data != nullptr ? handle.release() : nullptr;
}

void HotwordDataFree(HotwordDataHandle* handle) { delete handle; }

void HotwordDisableFirstStage(HotwordDataHandle* handle) {
  HotwordDataDropFirstStage(handle->data);
}

const char* HotwordModelId(const HotwordDataHandle* handle) { return handle->model_id; }

uint64_t HotwordIdealBufferSamples(const HotwordDataHandle* handle) {
  return FrontendSamplesPerWindow(&handle->data->frontend_data);
}

// Counts the main detector's phrases; those of a first stage are left out.
uint32_t HotwordNumHotwords(const HotwordDataHandle* handle) {
  return handle->data->main_deep_data->num_hotwords;
}

bool HotwordAcceptsSpeakers(const HotwordDataHandle* data, int32_t num_speakers) {
  return HotwordSpeakersAreBearable(data->data, num_speakers);
}

HotwordStateHandle* HotwordStateCreate(const HotwordDataHandle* data, int32_t num_speakers) {
  // Refuses before anything is allocated.
  if (!HotwordAcceptsSpeakers(data, num_speakers)) return nullptr;
  std::unique_ptr<HotwordStateHandle> handle(new (std::nothrow) HotwordStateHandle);
  if (handle == nullptr) return nullptr;
  handle->state = HotwordStateAlloc(data->data, num_speakers, &handle->arena);
  return handle->state != nullptr ? handle.release() : nullptr;
}

void HotwordStateFree(HotwordStateHandle* handle) { delete handle; }

void HotwordReset(HotwordStateHandle* handle) { HotwordStateReset(handle->state); }

void HotwordSetEnrollmentMode(HotwordStateHandle* handle, uint32_t mode) {
  // A null handle is ignored, and any mode but 0 turns enrollment on.
  if (handle != nullptr) handle->state->enrollment_mode = mode != 0;
}

void HotwordProcess(HotwordStateHandle* handle, const int16_t* samples, size_t count,
                    size_t* consumed, HotwordProcessResult* result) {
  HotwordState* const state = handle->state;
  HotwordProcessSamples(state, samples, count, consumed, result);
  result->speech_detected = true;

  // A caller that offers one step at a time has no rest to keep, even after a detection.
  const uint64_t ideal = FrontendSamplesPerWindow(&state->data->frontend_data);
  // If a step is 480 samples and a detection comes after 160 of 480 offered, the other 320 are
  // taken here. Their result is dropped, so that the caller still sees the detection. When less
  // than a step is offered nothing more is taken, as the read would run past the samples.
  if (*consumed < ideal && ideal <= count) {
    size_t more = 0;
    HotwordProcessResult unreported;
    HotwordProcessSamples(state, samples + *consumed, ideal - *consumed, &more, &unreported);
    *consumed += more;
  }
}

}  // namespace dorix
