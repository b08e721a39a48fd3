/*
 * Reads the description of an input window through two constant tables, one per struct, which tie
 * numbered fields to members. The outer record holds nothing but the inner one, nested, and each
 * public reader just hands its arguments to its table.
 */
#include "speech/dorix/nn/input_window_config.h"

#include "speech/dorix/memory/record.h"

namespace dorix {
namespace {

// A fresh struct holds stride 0, delay 0 and count 1, so a record that leaves out the optional
// fields describes a single window.
constexpr auto kParamsFields =
    Record<InputWindowParams>("InputWindowParams",
                              Required(1, "left_context", &InputWindowParams::left_context),
                              Required(2, "right_context", &InputWindowParams::right_context),
                              Optional(3, "stride", &InputWindowParams::stride),
                              Optional(4, "delay", &InputWindowParams::delay),
                              Optional(5, "count", &InputWindowParams::count))
        .Silent();

// The nested reader can be named ahead of its definition below because the header declares it.
constexpr auto kConfigFields =
    Record<InputWindowConfig>(
        "InputWindowConfig",  //
        Required(1, "params", &InputWindowConfig::params, Nested(InputWindowParamsRead)))
        .Silent();

}  // namespace

InputWindowParams* InputWindowParamsRead(ByteBuffer* cursor, InputWindowParams* out, bool* ok,
                                         MemoryArena* arena) {
  return kParamsFields.Read(cursor, out, ok, arena);
}

InputWindowConfig* InputWindowConfigRead(ByteBuffer* cursor, InputWindowConfig* out, bool* ok,
                                         MemoryArena* arena) {
  return kConfigFields.Read(cursor, out, ok, arena);
}

}  // namespace dorix
