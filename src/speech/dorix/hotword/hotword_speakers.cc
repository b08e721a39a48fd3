// The functions of hotword.h that concern speakers.

#include <optional>

#include "speech/dorix/hotword/detector_step.h"
#include "speech/dorix/hotword/hotword_cost.h"
#include "speech/dorix/hotword/hotword_handles.h"

namespace dorix {
namespace {

// The model in `bytes`, still pointing into them, if this verifier could have made it.
std::optional<DeepVerifierSpeakerModel> ReadCompatibleModel(const HotwordData& data,
                                                            const void* bytes, size_t size) {
  ByteBuffer buffer = ByteBufferForReading(bytes, size);
  MemoryArena no_memory = MemoryArenaFromBuffer(nullptr, 0);
  DeepVerifierSpeakerModel model;
  bool ok = false;
  DeepVerifierSpeakerModelRead(&buffer, &model, &ok, &no_memory);
  const DeepVerifierData* const verifier = data.verifier_data;
  const bool compatible = ok && verifier != nullptr && model.verifier_id == verifier->id &&
                          model.dvector_type == verifier->dvector_type &&
                          model.activations_size == NnModelOutputSize(data.verifier_model);
  return compatible ? std::optional(model) : std::nullopt;
}

DeepVerifierSpeakerModel* FindSlot(const HotwordStateHandle* handle, int32_t slot) {
  const HotwordState& state = *handle->state;
  return slot >= 0 && slot < state.num_speakers ? state.speaker_models[slot] : nullptr;
}

}  // namespace

bool HotwordSpeakerVerificationEnabled(const HotwordDataHandle* handle) {
  return handle->data->verifier_model != nullptr;
}

uint64_t HotwordSpeakerModelSize(const HotwordDataHandle* handle) {
  return HotwordDataSpeakerModelSize(handle->data);
}

bool HotwordIsSpeakerModelCompatible(const HotwordDataHandle* handle, const void* bytes,
                                     size_t size) {
  return ReadCompatibleModel(*handle->data, bytes, size).has_value();
}

uint8_t HotwordMaxImpostorAttempts(const HotwordDataHandle* handle) {
  const DeepVerifierData* const verifier = handle->data->verifier_data;
  return verifier != nullptr ? verifier->max_voice_unlock_impostor_attempts : 0;
}

HotwordSpeakerStatus HotwordClearSpeakerModel(HotwordStateHandle* handle, int32_t slot) {
  DeepVerifierSpeakerModel* const model = FindSlot(handle, slot);
  if (model == nullptr) return kHotwordSpeakerBadIndex;
  DeepVerifierSpeakerModelReset(model);
  return kHotwordSpeakerOk;
}

HotwordSpeakerStatus HotwordSetSpeakerModel(HotwordStateHandle* handle, int32_t slot,
                                            const void* bytes, size_t size) {
  DeepVerifierSpeakerModel* const model = FindSlot(handle, slot);
  if (model == nullptr) return kHotwordSpeakerBadIndex;
  const auto offered = ReadCompatibleModel(*handle->state->data, bytes, size);
  if (!offered) return kHotwordSpeakerBadModel;
  DeepVerifierSpeakerModelCopy(&*offered, model);
  return kHotwordSpeakerOk;
}

HotwordSpeakerStatus HotwordGetSpeakerModel(const HotwordStateHandle* handle, int32_t slot,
                                            void* buffer, size_t size) {
  const DeepVerifierSpeakerModel* const model = FindSlot(handle, slot);
  if (model == nullptr) return kHotwordSpeakerBadIndex;
  ByteBuffer out = {static_cast<uint8_t*>(buffer), size, 0};
  return DeepVerifierSpeakerModelWrite(model, &out) ? kHotwordSpeakerOk
                                                    : kHotwordSpeakerWriteFailed;
}

HotwordSpeakerStatus HotwordAdaptSpeakerModel(HotwordStateHandle* handle, int32_t slot,
                                              float* score) {
  if (FindSlot(handle, slot) == nullptr) return kHotwordSpeakerBadIndex;
  DeepVerifierAdapt(handle->state, slot, score);
  return kHotwordSpeakerOk;
}

}  // namespace dorix
