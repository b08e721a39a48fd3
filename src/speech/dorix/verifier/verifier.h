// The speaker verifier's derived settings and running state. It knows d-vectors only: its owner
// runs the network and hands it the outputs.

#pragma once

#include <cstdint>

#include "speech/dorix/memory/memory_arena.h"
#include "speech/dorix/verifier/verifier_config.h"
#include "speech/dorix/verifier/verifier_result.h"

namespace dorix {

// What a reset pays for each confidence interval, whose flag lies in a record of its own, far in
// memory for the longest lists, as measured.
inline constexpr int64_t kOperationsPerInterval = 4;

// Scores and their thresholds are Q8.
inline constexpr uint16_t kPerfectSpeakerScore = 256;

// Every array of activations is padded with zeros to whole groups, for the vector instructions.
inline constexpr uint16_t kActivationGroup = 8;

struct ConfidenceIntervalData {
  uint32_t label = 0;
  uint16_t left_boundary_inclusive = 0;
  uint16_t right_boundary_exclusive = 0;
};

struct DeepVerifierData {
  uint64_t id = 0;
  uint16_t threshold = 0;
  DvectorType dvector_type = kDvectorMean;
  uint16_t adaptation_threshold = 0;
  uint16_t authentication_threshold = 0;
  uint8_t max_voice_unlock_impostor_attempts = 0;
  int32_t num_intervals = 0;
  ConfidenceIntervalData* intervals = nullptr;
};

struct DeepVerifierState {
  int32_t speakers_size = 0;
  int32_t activations_dimension = 0;
  int16_t* activations_sum = nullptr;  // The utterance's outputs, pooled.
  uint16_t num_frames = 0;
  int8_t* activations_work_buffer = nullptr;  // The quantised d-vector.
  DeepVerifierResult verifier_result;
};

DeepVerifierData* DeepVerifierDataAlloc(const DeepVerifierConfig* config, MemoryArena* arena);

DeepVerifierState* DeepVerifierStateAlloc(const DeepVerifierData* data, int32_t dimension,
                                          int32_t num_speakers, MemoryArena* arena);

// Forgets the utterance and the verdict on it.
void DeepVerifierStateReset(DeepVerifierState* state);

// The work of one DeepVerifierStateReset of a state with these sizes, in the units of
// base/cost_limits.h.
int64_t DeepVerifierStateResetOperations(const DeepVerifierData* data, int32_t dimension,
                                         int32_t num_speakers);

}  // namespace dorix
