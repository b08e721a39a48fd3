// What each fuzz target defines.

#pragma once

#include <vector>

#include "support/files.h"

namespace test {

// Inputs to start from. Models must lack their fingerprint, or no mutation would get past it.
std::vector<Bytes> FuzzSeeds();

// Loads the input and, if that works, runs it, resets it and runs it again. Aborts on a fault.
void FuzzOne(const Bytes& input);

}  // namespace test
