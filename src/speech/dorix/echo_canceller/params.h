#pragma once

#include <cstdint>

#include "speech/dorix/memory/log.h"

namespace dorix {

struct EchoCancellerParams {
  int32_t sample_rate = 0;  // Of both inputs and of the output.
};

// Truncates. Refuses a negative duration, and one whose product with the rate overflows 32 bits; so
// no count exceeds 4.3 million. The rate must be positive.
inline bool MsToSamples(const EchoCancellerParams* params, int64_t ms, uint32_t* samples) {
  if (!REQUIRE_INT_GE(ms, 0) || !REQUIRE_INT_LE(ms * params->sample_rate, UINT32_MAX)) return false;
  *samples = ms * params->sample_rate / 1000;
  return true;
}

}  // namespace dorix
