/*
 * Describes the echo canceller's configuration records as constant tables, each tying numbered and
 * named fields to the members of a struct, and reads them through those tables.
 * EchoCancellerConfigRead is the entry point; the other readers are private to these tables and
 * are reached from it through nested fields. Inner records stand before the outer ones, because a
 * table can only name a reader that is already declared.
 */
#include "speech/dorix/echo_canceller/config.h"

#include "speech/dorix/memory/record.h"

namespace dorix {
namespace {

// These records word a short read of an enumeration like that of an integer.
constexpr StoredAs<uint8_t> kByteEnumeration{ScalarKind::kInteger};

// The table sets no bounds and relates no field to another. AlignerDataAlloc later refuses a
// minimum above its maximum or a step that is not positive, turns latch_threshold into Q15, and
// takes any slide_reference_signal but 0 as true.
constexpr auto kAlignerConfigFields = Record<AlignerConfig>(
    "AlignerConfig",
    Optional(1, "min_reference_signal_ms", &AlignerConfig::min_reference_signal_ms),
    Optional(2, "max_reference_signal_ms", &AlignerConfig::max_reference_signal_ms),
    Optional(3, "min_mixed_signal_ms", &AlignerConfig::min_mixed_signal_ms),
    Optional(4, "max_mixed_signal_ms", &AlignerConfig::max_mixed_signal_ms),
    Optional(5, "latch_threshold", &AlignerConfig::latch_threshold),
    Optional(6, "signal_step_ms", &AlignerConfig::signal_step_ms),
    Optional(7, "slide_reference_signal", &AlignerConfig::slide_reference_signal));

// Nested and Union take readers as plain function names, so the readers of the inner records share
// this parameter list. A change to it has to be made in all of them.
AlignerConfig* AlignerConfigRead(ByteBuffer* cursor, AlignerConfig* out, bool* ok,
                                 MemoryArena* arena) {
  return kAlignerConfigFields.Read(cursor, out, ok, arena);
}

// Read only as part of SubbandEraserConfig.
constexpr auto kCrossCorrelationConfigFields = Record<CrossCorrelationConfig>(
    "CrossCorrelationConfig",  //
    Optional(1, "max_lag", &CrossCorrelationConfig::max_lag),
    Optional(2, "forgetting_factor", &CrossCorrelationConfig::forgetting_factor));

CrossCorrelationConfig* CrossCorrelationConfigRead(ByteBuffer* cursor, CrossCorrelationConfig* out,
                                                   bool* ok, MemoryArena* arena) {
  return kCrossCorrelationConfigFields.Read(cursor, out, ok, arena);
}

// The nested record is field 1 here, and its own fields are numbered from 1 again: a number has
// meaning only within its record.
constexpr auto kSubbandEraserConfigFields = Record<SubbandEraserConfig>(
    "SubbandEraserConfig",
    Optional(1, "cross_correlation_config", &SubbandEraserConfig::cross_correlation_config,
             Nested(CrossCorrelationConfigRead)),
    Optional(2, "predictor_order", &SubbandEraserConfig::predictor_order),
    Optional(3, "update_rate", &SubbandEraserConfig::update_rate),
    Optional(4, "threshold", &SubbandEraserConfig::threshold),
    Optional(5, "prediction_coefficient_history_ms",
             &SubbandEraserConfig::prediction_coefficient_history_ms));

SubbandEraserConfig* SubbandEraserConfigRead(ByteBuffer* cursor, SubbandEraserConfig* out, bool* ok,
                                             MemoryArena* arena) {
  return kSubbandEraserConfigFields.Read(cursor, out, ok, arena);
}

// The single field has the number 2, not 1. Renumbering it to close the gap would change which
// stored field it stands for.
constexpr auto kLPCEraserConfigFields = Record<LPCEraserConfig>(
    "LPCEraserConfig",  //
    Optional(2, "subband_eraser_config", &LPCEraserConfig::subband_eraser_config,
             Nested(SubbandEraserConfigRead)));

LPCEraserConfig* LPCEraserConfigRead(ByteBuffer* cursor, LPCEraserConfig* out, bool* ok,
                                     MemoryArena* arena) {
  return kLPCEraserConfigFields.Read(cursor, out, ok, arena);
}

// Gives Union a reader for its first alternative, so that each alternative of additional_config is
// a record.
constexpr auto kEmptyStructFields =
    Record<EmptyStruct>("EmptyStruct", Optional(1, "empty_field", &EmptyStruct::empty_field));

EmptyStruct* EmptyStructRead(ByteBuffer* cursor, EmptyStruct* out, bool* ok, MemoryArena* arena) {
  return kEmptyStructFields.Read(cursor, out, ok, arena);
}

// The value of eraser_type decides which record additional_config holds. Union is given the two
// readers without the values they belong to, so their order makes the match: swapping them, or
// adding one in front, would read the stored data as the wrong record. The type is also listed
// before the union that depends on it.
constexpr auto kEraserConfigFields = Record<EraserConfig>(
    "EraserConfig",  //
    Optional(1, "support_ms", &EraserConfig::support_ms),
    Optional(2, "frequency_smoothing_iterations", &EraserConfig::frequency_smoothing_iterations),
    Optional(3, "eraser_type", &EraserConfig::eraser_type, kByteEnumeration),
    Optional(4, "additional_config", &EraserConfig::additional_config,
             Union(&EraserConfig::eraser_type, EmptyStructRead, LPCEraserConfigRead)),
    Optional(5, "eraser_data_type", &EraserConfig::eraser_data_type, kByteEnumeration));

EraserConfig* EraserConfigRead(ByteBuffer* cursor, EraserConfig* out, bool* ok,
                               MemoryArena* arena) {
  return kEraserConfigFields.Read(cursor, out, ok, arena);
}

// The top of the tree: the aligner's settings are one level down, and those of the
// cross-correlation are reached through eraser_config, additional_config and
// subband_eraser_config.
constexpr auto kEchoCancellerConfigFields = Record<EchoCancellerConfig>(
    "EchoCancellerConfig",
    Optional(1, "aligner_config", &EchoCancellerConfig::aligner_config, Nested(AlignerConfigRead)),
    Optional(2, "eraser_config", &EchoCancellerConfig::eraser_config, Nested(EraserConfigRead)),
    Optional(3, "sample_buffer_history_ms", &EchoCancellerConfig::sample_buffer_history_ms),
    Optional(4, "precomputed_alignment", &EchoCancellerConfig::precomputed_alignment));

}  // namespace

// Defined outside the unnamed namespace, so that other sources can call it.
EchoCancellerConfig* EchoCancellerConfigRead(ByteBuffer* cursor, EchoCancellerConfig* out, bool* ok,
                                             MemoryArena* arena) {
  return kEchoCancellerConfigFields.Read(cursor, out, ok, arena);
}

}  // namespace dorix
