/*
 * Describes the verifier's settings as tables of numbered fields and reads them through those
 * tables. The reader for the whole configuration calls the interval reader for the entries of its
 * array.
 */
#include "speech/dorix/verifier/verifier_config.h"

#include "speech/dorix/memory/record.h"

namespace dorix {
namespace {

using Interval = ConfidenceIntervalConfig;

// The label is held as a plain integer, but its stored kind is an enumeration.
constexpr auto kIntervalFields = Record<Interval>(
    "ConfidenceIntervalConfig",
    Optional(1, "label", &Interval::label, StoredAs<uint32_t>{ScalarKind::kEnumeration}),
    Optional(2, "left_boundary_inclusive", &Interval::left_boundary_inclusive),
    Optional(3, "right_boundary_exclusive", &Interval::right_boundary_exclusive));

using Config = DeepVerifierConfig;

// `threshold` is the one field that a file must have. The adaptation and authentication thresholds
// are initialised to 1, which becomes 256 in Q8, a perfect score. The OBSOLETE fields keep ids 4
// and 7 taken, though DeepVerifierDataAlloc passes them over. `num_intervals` stands before
// `intervals`, whose length it gives.
constexpr auto kVerifierFields = Record<Config>(
    "DeepVerifierConfig",            //
    Optional(1, "id", &Config::id),  //
    Required(2, "threshold", &Config::threshold),
    Optional(3, "dvector_type", &Config::dvector_type, StoredAs<uint8_t>()),
    Optional(4, "OBSOLETE_rewind_frames", &Config::OBSOLETE_rewind_frames),
    Optional(5, "adaptation_threshold", &Config::adaptation_threshold),
    Optional(6, "authentication_threshold", &Config::authentication_threshold),
    Optional(7, "OBSOLETE_unstacked_rewind_frames", &Config::OBSOLETE_unstacked_rewind_frames),
    Optional(8, "max_voice_unlock_impostor_attempts", &Config::max_voice_unlock_impostor_attempts),
    Optional(9, "num_intervals", &Config::num_intervals),
    Optional(10, "intervals", &Config::intervals,
             RecordArray(&Config::num_intervals, ConfidenceIntervalConfigRead)));

}  // namespace

ConfidenceIntervalConfig* ConfidenceIntervalConfigRead(ByteBuffer* cursor,
                                                       ConfidenceIntervalConfig* out, bool* ok,
                                                       MemoryArena* arena) {
  return kIntervalFields.Read(cursor, out, ok, arena);
}

DeepVerifierConfig* DeepVerifierConfigRead(ByteBuffer* cursor, DeepVerifierConfig* out, bool* ok,
                                           MemoryArena* arena) {
  return kVerifierFields.Read(cursor, out, ok, arena);
}

}  // namespace dorix
