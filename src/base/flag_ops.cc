#include "base/flag_ops.h"

#include <strings.h>

#include <string>

namespace {

bool ParseBool(const char* text, bool* value) {
  constexpr const char* kWords[][2] = {
      {"0", "1"}, {"f", "t"}, {"false", "true"}, {"n", "y"}, {"no", "yes"}};
  for (const auto& words : kWords) {
    for (const bool meaning : {true, false}) {
      if (strcasecmp(text, words[meaning]) != 0) continue;
      *value = meaning;
      return true;
    }
  }
  return false;
}

}  // namespace

void* BoolFlagOps(FlagOp op, const void* source, void* destination) {
  static bool yes = true;
  const auto* const from = static_cast<const bool*>(source);
  auto* const to = static_cast<bool*>(destination);
  switch (op) {
    case FlagOp::kNew:
      return new bool(false);
    case FlagOp::kDelete:
      delete to;
      return nullptr;
    case FlagOp::kCopy:
      return new bool(*from);
    case FlagOp::kAssign:
      *to = *from;
      return to;
    case FlagOp::kIsBoolean:
      return &yes;
    case FlagOp::kParse:
      return ParseBool(static_cast<const char*>(source), to) ? to : nullptr;
    case FlagOp::kPrint:
      *static_cast<std::string*>(destination) = *from ? "true" : "false";
      return destination;
  }
  return nullptr;
}
