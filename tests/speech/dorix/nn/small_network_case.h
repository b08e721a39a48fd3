// The protocol of tests/vectors/small_network/, which the embedded networks' cases use too.

#pragma once

#include "support/vectors.h"

namespace test {

void RunSmallNetworkCase(const VectorCase& vector_case);

}  // namespace test
