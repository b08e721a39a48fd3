/*
 * Turns stored bytes into speaker models and makes the slots that enrolment fills. A model that
 * was read points into the caller's bytes, while an allocated one has an array of its own, so
 * enrolling copies values from one to the other.
 */
#include "speech/dorix/verifier/speaker_model.h"

#include <algorithm>

#include "speech/dorix/memory/record.h"

namespace dorix {
namespace {

using Model = DeepVerifierSpeakerModel;

// The ids and their order match what DeepVerifierSpeakerModelWrite appends, so a change here needs
// the same change there. The size precedes the activations because it gives their count.
constexpr auto kSpeakerModelFields = VersionedRecord<Model>(
    kSpeakerModelRecordName, kSpeakerModelVersion,    //
    Required(1, "verifier_id", &Model::verifier_id),  //
    Required(2, "magnitude", &Model::magnitude),      //
    Required(3, "train_count", &Model::train_count),
    Required(4, "activations_size", &Model::activations_size),
    Required(5, "activations", &Model::activations,
             InPlace(&Model::activations_size, kActivationGroup).PaddedTo(kActivationGroup)),
    Optional(6, "dvector_type", &Model::dvector_type, StoredAs<uint8_t>()));

}  // namespace

DeepVerifierSpeakerModel* DeepVerifierSpeakerModelRead(ByteBuffer* cursor,
                                                       DeepVerifierSpeakerModel* out, bool* ok,
                                                       MemoryArena* arena) {
  return kSpeakerModelFields.Read(cursor, out, ok, arena);
}

DeepVerifierSpeakerModel* DeepVerifierSpeakerModelAlloc(const DeepVerifierData* data,
                                                        const DeepVerifierState* state,
                                                        MemoryArena* arena) {
  auto* const model = MemoryArenaNew<DeepVerifierSpeakerModel>(nullptr, arena);
  if (model == nullptr || !MemoryArenaAllocArray(state->activations_dimension, &model->activations,
                                                 arena, {0, kActivationGroup})) {
    return nullptr;
  }
  model->verifier_id = data->id;
  model->activations_size = state->activations_dimension;
  model->dvector_type = data->dvector_type;
  // The reset writes to the activations themselves, which a trial must leave alone.
  if (!IsTrial(arena)) DeepVerifierSpeakerModelReset(model);
  return model;
}

void DeepVerifierSpeakerModelReset(DeepVerifierSpeakerModel* model) {
  // A zero vector has length 0, yet the magnitude becomes 1; an empty slot is told by its
  // train_count.
  model->magnitude = 1;
  model->train_count = 0;
  std::fill_n(model->activations, model->activations_size, 0);
}

// The slot keeps its id, type, size and array. Its own size sets the count, so the source must
// hold at least as many activations.
void DeepVerifierSpeakerModelCopy(const DeepVerifierSpeakerModel* source,
                                  DeepVerifierSpeakerModel* slot) {
  slot->magnitude = source->magnitude;
  slot->train_count = source->train_count;
  std::copy_n(source->activations, slot->activations_size, slot->activations);
}

}  // namespace dorix
