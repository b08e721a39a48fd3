#pragma once

#include "support/vectors.h"

namespace test {

// Runs one case by the protocol of tests/vectors/endpointer/README.md.
void RunEndpointerCase(const VectorCase& vector_case);

}  // namespace test
