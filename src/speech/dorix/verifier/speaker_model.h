// An enrolled speaker: the average of the d-vectors of their utterances. Apps store its bytes, and
// hand them back to later recognizers.

#pragma once

#include <cstdint>

#include "speech/dorix/memory/byte_buffer.h"
#include "speech/dorix/memory/memory_arena.h"
#include "speech/dorix/verifier/verifier.h"

namespace dorix {

inline constexpr char kSpeakerModelRecordName[] = "DeepVerifierSpeakerModel";
inline constexpr uint16_t kSpeakerModelVersion = 0;

struct DeepVerifierSpeakerModel {
  uint64_t verifier_id = 0;
  uint16_t magnitude = 0;    // The length of `activations` as a vector, rounded.
  uint32_t train_count = 0;  // Utterances averaged; 0 when nobody is enrolled.
  uint32_t activations_size = 0;
  // In a model that was read, these are the caller's bytes: not to be written.
  int8_t* activations = nullptr;
  DvectorType dvector_type = kDvectorMean;
};

// A model with activations of its own, for one slot of a recognizer. Nobody is enrolled in it.
DeepVerifierSpeakerModel* DeepVerifierSpeakerModelAlloc(const DeepVerifierData* data,
                                                        const DeepVerifierState* state,
                                                        MemoryArena* arena);
void DeepVerifierSpeakerModelReset(DeepVerifierSpeakerModel* model);

// Enrols the speaker of `source` in `slot`, which belongs to the same verifier.
void DeepVerifierSpeakerModelCopy(const DeepVerifierSpeakerModel* source,
                                  DeepVerifierSpeakerModel* slot);

DeepVerifierSpeakerModel* DeepVerifierSpeakerModelRead(ByteBuffer* cursor,
                                                       DeepVerifierSpeakerModel* out, bool* ok,
                                                       MemoryArena* arena);

// Appends the model; or logs what did not fit and returns false.
bool DeepVerifierSpeakerModelWrite(const DeepVerifierSpeakerModel* model, ByteBuffer* buffer);

// The bytes that the writer appends to a buffer whose position is `start`.
uint64_t DeepVerifierSpeakerModelSize(const DeepVerifierSpeakerModel* model, uint64_t start);

}  // namespace dorix
