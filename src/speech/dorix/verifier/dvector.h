// A d-vector is the verifier network's outputs over one utterance, pooled and cut to 8 bits. Two
// utterances by one speaker give d-vectors that point the same way.
//
// Speaker models passed here are those of DeepVerifierSpeakerModelAlloc for the same state.

#pragma once

#include <cstdint>

#include "speech/dorix/verifier/speaker_model.h"
#include "speech/dorix/verifier/verifier.h"

namespace dorix {

// What a verdict pays for each speaker's score beyond its products, and for each confidence
// interval, whose test reads and writes records that the longest lists take from far in memory, as
// measured.
inline constexpr int64_t kOperationsPerSpeaker = 32;
inline constexpr int64_t kOperationsPerJudgedInterval = 4;

// Pools the outputs of one frame into the state.
void DvectorAccumulate(const int16_t* outputs, const DeepVerifierData* data,
                       DeepVerifierState* state);

// The d-vector of the frames pooled so far, in the state's work buffer.
const int8_t* DvectorQuantize(DvectorType type, DeepVerifierState* state);

// Compares the utterance with the model of each slot, and fills the state's result. Does nothing
// when no frame was pooled.
void DvectorScoreSpeakers(const DeepVerifierData* data,
                          const DeepVerifierSpeakerModel* const* speaker_models,
                          DeepVerifierState* state);

// The work of the reset before a verdict, the pooling of `frames` frames and a verdict on
// `num_speakers` slots, in the units of base/cost_limits.h. As if every slot were enrolled.
int64_t DvectorVerdictOperations(const DeepVerifierData* data, int32_t dimension, int64_t frames,
                                 int32_t num_speakers);

// Averages the utterance, if any frame was pooled, into `model`. `score` is N / (N + 1) for a model
// of N utterances.
void DvectorAdaptSpeakerModel(const DeepVerifierData* data, DeepVerifierState* state,
                              DeepVerifierSpeakerModel* model, float* score);

}  // namespace dorix
