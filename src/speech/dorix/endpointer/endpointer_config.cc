/*
 * Describes each record of the model file as a constant table that ties a number and a name to a
 * member, and reads it through that table. The tables nest: the root holds the endpointer's
 * configuration, which holds those of the frontend and the state machine, so one call of
 * EndpointerRootRead covers them all.
 */
#include "speech/dorix/endpointer/endpointer_config.h"

#include "speech/dorix/memory/record.h"

namespace dorix {
namespace {

// All eight fields are optional, and their defaults stand in the struct. Whether the windows are
// usable is decided later, by EndpointerMachineConfigIsUsable when the data is built.
constexpr auto kEndpointerMachineConfigFields = Record<EndpointerMachineConfig>(
    "EndpointerMachineConfig",
    Optional(1, "endpoint_margin", &EndpointerMachineConfig::endpoint_margin),
    Optional(2, "onset_window", &EndpointerMachineConfig::onset_window),
    Optional(3, "speech_on_window", &EndpointerMachineConfig::speech_on_window),
    Optional(4, "offset_window", &EndpointerMachineConfig::offset_window),
    Optional(5, "onset_detect_dur", &EndpointerMachineConfig::onset_detect_dur),
    Optional(6, "onset_confirm_dur", &EndpointerMachineConfig::onset_confirm_dur),
    Optional(7, "on_maintain_dur", &EndpointerMachineConfig::on_maintain_dur),
    Optional(8, "offset_confirm_dur", &EndpointerMachineConfig::offset_confirm_dur));

// Has the signature that Nested takes, and must be declared before the table below that names it.
EndpointerMachineConfig* EndpointerMachineConfigRead(ByteBuffer* cursor,
                                                     EndpointerMachineConfig* out, bool* ok,
                                                     MemoryArena* arena) {
  return kEndpointerMachineConfigFields.Read(cursor, out, ok, arena);
}

// The threshold is required: the struct's initial 0 would take every score from 0 up for speech.
// The output index is held against the network's output size only in EndpointerDataAlloc, once the
// model exists.
constexpr auto kEndpointerConfigFields =
    Record<EndpointerConfig>("EndpointerConfig",
                             Required(1, "speech_threshold", &EndpointerConfig::speech_threshold),
                             Optional(2, "reserved_2", &EndpointerConfig::reserved_2),
                             Optional(3, "output_index", &EndpointerConfig::output_index),
                             Required(4, "frontend_config", &EndpointerConfig::frontend_config,
                                      Nested(FrontendConfigRead)),
                             Required(5, "machine_config", &EndpointerConfig::machine_config,
                                      Nested(EndpointerMachineConfigRead)),
                             Optional(6, "reserved_6", &EndpointerConfig::reserved_6))
        .Silent();

EndpointerConfig* EndpointerConfigRead(ByteBuffer* cursor, EndpointerConfig* out, bool* ok,
                                       MemoryArena* arena) {
  return kEndpointerConfigFields.Read(cursor, out, ok, arena);
}

// The network is held by pointer, which starts as null. EndpointerDataAlloc hands it to
// NnModelAlloc, and fails when no model comes back.
constexpr auto kRootFields = RootRecord<EndpointerMemmapRoot>(
    "EndpointerMemmapRoot", kEndpointerRootHash, kEndpointerRootVersion,
    Required(1, "endpointer_config", &EndpointerMemmapRoot::endpointer_config,
             Nested(EndpointerConfigRead)),
    Optional(2, "network", &EndpointerMemmapRoot::network, Nested(NnModelConfigRead)));

}  // namespace

EndpointerMemmapRoot* EndpointerRootRead(ByteBuffer* cursor, EndpointerMemmapRoot* out, bool* ok,
                                         MemoryArena* arena) {
  return kRootFields.Read(cursor, out, ok, arena);
}

}  // namespace dorix
