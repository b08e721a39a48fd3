// The speaker verifier's settings, as a hotword model file holds them. Scores run from 0 to 1.

#pragma once

#include <cstdint>

#include "speech/dorix/memory/byte_buffer.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

// How the network's outputs over an utterance are pooled into one d-vector. A file may hold other
// values, with which nothing is ever pooled.
enum DvectorType : uint32_t {
  kDvectorMean = 0,
  kDvectorMax = 1,
  kDvectorLast = 2,
};

struct ConfidenceIntervalConfig {
  uint32_t label = 0;
  float left_boundary_inclusive = 0;
  float right_boundary_exclusive = 0;
};

struct DeepVerifierConfig {
  uint64_t id = 0;  // Ties speaker models to the network that made them.
  float threshold = 0;
  DvectorType dvector_type = kDvectorMean;
  int32_t OBSOLETE_rewind_frames = -1;
  float adaptation_threshold = 1;
  float authentication_threshold = 1;
  int32_t OBSOLETE_unstacked_rewind_frames = -1;
  uint8_t max_voice_unlock_impostor_attempts = 0;
  uint32_t num_intervals = 0;
  ConfidenceIntervalConfig* intervals = nullptr;
};

ConfidenceIntervalConfig* ConfidenceIntervalConfigRead(ByteBuffer* cursor,
                                                       ConfidenceIntervalConfig* out, bool* ok,
                                                       MemoryArena* arena);
DeepVerifierConfig* DeepVerifierConfigRead(ByteBuffer* cursor, DeepVerifierConfig* out, bool* ok,
                                           MemoryArena* arena);

}  // namespace dorix
