// What an echo configuration costs, so that one beyond base/cost_limits.h is refused before its
// State is built.

#pragma once

#include <cstdint>

#include "speech/dorix/echo_canceller/echo_canceller.h"

namespace dorix {

// The weights of the canceller's work, in the units of base/cost_limits.h, as measured. The echo
// canceller's table in docs/formats.md gives each of them.
//
// The transforms of an aligner's attempt or of an eraser's frame: of the reference, of the mixed
// signal, and back.
inline constexpr int64_t kEchoTransforms = 3;
// Taking both signals' bits, keeping their history, and passing the mixed sample on.
inline constexpr int64_t kOperationsPerAlignedSample = 40;
// Filling the inputs of the transforms, the cross spectrum and its scaling, and the search for the
// peak.
inline constexpr int64_t kOperationsPerAttemptPoint = 16;
// The calls and bookkeeping of an eraser's frame, whatever its size, and its windows, copies and
// overlap-add for each sample.
inline constexpr int64_t kOperationsPerEraserFrame = 768;
inline constexpr int64_t kOperationsPerEraserFrameSample = 8;
// Each part of a bin waits on its neighbours of the pass before, so a pass over a few bins costs
// the latency of three chains of divisions.
inline constexpr int64_t kOperationsPerSmoothingPass = 128;
inline constexpr int64_t kOperationsPerSmoothedBin =
    5;  // The means of three values, of three parts.
// In float, the imaginary parts of a few bins decay to subnormal values that each later pass keeps,
// since the mean of 0 and two of the least subnormals rounds back to the least. A processor may
// take a hundred cycles for each sum or division of them, which the chains of a pass wait on. Only
// the few bins of small frames come down that far within the passes that the limit allows.
inline constexpr int64_t kOperationsPerFloatSmoothingPass = 288;
// The prediction from three taps and the test against the threshold; fixed point also scales the
// bins to a common exponent, and weighs each tap by its bit length.
inline constexpr int64_t kOperationsPerLpcBin = 32;
inline constexpr int64_t kOperationsPerFixedLpcBin = 128;
// Two complex products, and their weighting. In float, a correlation that decays through the
// subnormal range, as every one does over the silence that follows loud audio, or a subnormal
// forgetting factor, makes each of them take a processor's slow path, some thirty times dearer.
// The bits must not change, so a lag is counted as if it always took it.
inline constexpr int64_t kOperationsPerLag = 640;
inline constexpr int64_t kOperationsPerFixedLag = 100;  // The same, with the normalisation of each.
inline constexpr int64_t kOperationsPerSolution = 128;  // The closed form, with its divisions.
// The same in block floating point, after the correlations of every lag share one exponent.
// Each lag adds its share of that exponent and of the solution's products.
inline constexpr int64_t kOperationsPerFixedSolution = 640;
inline constexpr int64_t kOperationsPerFixedSolvedLag = 24;

// The work of `samples` of audio, a second's at the sample rate: the aligning and the erasing of
// them, since every sample that the aligner takes may still be held when it latches. A step counts
// whole, and there is at least one.
int64_t EchoCancellerOperations(const EchoCancellerData* data, int64_t samples);

// The work of the read that latches, which like every run must fit in a second's limit: from a
// fast source, the aligner's attempts over its history and the one that latches, every sample held,
// and the erasing of all that it held, which follows at once when the output has room for it. None
// with a precomputed alignment, which holds nothing. The attempts as the windows first fill come in
// the same read from such a source, but count only in the second's work: they are bounded by the
// windows' length, which this keeps to 2^20 samples together.
int64_t EchoCancellerLatchOperations(const EchoCancellerData* data);

// Logs the limit that it passes, if any. The State will share `arena` with the Data.
bool EchoCancellerCostIsBearable(const EchoCancellerParams* params, const EchoCancellerData* data,
                                 const MemoryArena* arena);

}  // namespace dorix
