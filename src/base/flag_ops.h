// How the flag registry handles values whose types it does not know.

#pragma once

enum class FlagOp {
  kNew,        // Returns a new value.
  kDelete,     // Deletes the value `destination`.
  kCopy,       // Returns a new copy of the value `source`.
  kAssign,     // From the value `source` to the value `destination`.
  kIsBoolean,  // Returns null for no.
  kParse,  // From the C string `source` to the value `destination`, which a failure leaves alone.
  kPrint,  // From the value `source` to the std::string `destination`.
};

// One function for each type. An operation that writes `destination` returns it, or null on
// failure.
using FlagOps = void* (*)(FlagOp op, const void* source, void* destination);

// Parses 1, t, true, y, yes and 0, f, false, n, no, in any case.
void* BoolFlagOps(FlagOp op, const void* source, void* destination);
