// Takes the echo of a reference signal, such as what the loudspeaker plays, out of a mixed signal,
// such as what the microphone hears.
//
// The mixed signal passes through unchanged until the delay of the echo is known, be it from the
// aligner or from the configuration. From then on it is erased. Either way, every mixed sample that
// is consumed comes out once, at the latest in a flush. All counts are samples, and nothing is
// allocated after the State.

#pragma once

#include <cstddef>
#include <cstdint>

#include "speech/dorix/echo_canceller/aligner.h"
#include "speech/dorix/echo_canceller/config.h"
#include "speech/dorix/echo_canceller/eraser.h"
#include "speech/dorix/echo_canceller/params.h"
#include "speech/dorix/math/circular_buffer.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

struct EchoCancellerData {
  AlignerData aligner_data;
  EraserData eraser_data;
  uint32_t sample_buffer_history_samples = 0;
  int32_t precomputed_alignment = -1;
};

struct EchoCancellerState {
  AlignerState aligner_state;
  AlignerResult aligner_result;  // Its `latched` says that the delay is known.
  // Mixed samples that the aligner has seen but that the caller still holds, because the output had
  // no room for those that they would have pushed out of `mixed_buffer`.
  size_t aligner_mixed_samples_to_flush = 0;
  EraserState eraser_state;
  // What the aligner has seen, so that erasing can start from there.
  CircularBufferInt16 reference_buffer;
  CircularBufferInt16 mixed_buffer;
  size_t mixed_samples_to_skip = 0;  // What is left of a precomputed alignment.
};

// Returns null, after a log line, for what docs/formats.md says is refused. The Data keeps no
// pointer to `params` or `config`.
EchoCancellerData* EchoCancellerDataAlloc(const EchoCancellerParams* params,
                                          const EchoCancellerConfig* config, EchoCancellerData* out,
                                          MemoryArena* arena);

EchoCancellerState* EchoCancellerStateAlloc(const EchoCancellerData* data, EchoCancellerState* out,
                                            MemoryArena* arena);

// Starts a new pair of streams.
void EchoCancellerStateReset(const EchoCancellerData* data, EchoCancellerState* state);

// Returns the samples written. The caller drops the consumed ones from the front of each input and
// offers the rest again. A call that consumes nothing, writes nothing and does not latch needs more
// input or more room. An aligner that does not slide stops consuming the reference until it
// latches. The output must not overlap an input.
size_t EchoCancellerProcess(const int16_t* reference, size_t reference_count, const int16_t* mixed,
                            size_t mixed_count, const EchoCancellerData* data,
                            EchoCancellerState* state, size_t* reference_consumed,
                            size_t* mixed_consumed, int16_t* output, size_t capacity);

// Hands out the mixed samples that the canceller holds, erased or not; call it until it returns 0.
// Processing may go on afterwards, and its output then fades in.
size_t EchoCancellerFlush(const EchoCancellerData* data, EchoCancellerState* state, int16_t* output,
                          size_t capacity);

// What one erased frame yields.
size_t EchoCancellerIdealOutputSize(const EchoCancellerData* data);

// Once latched, mixed sample k lines up with reference sample k plus this index.
int32_t EchoCancellerAlignmentIndex(const EchoCancellerState* state);

}  // namespace dorix
