#pragma once

#include <set>
#include <string>

#include "support/vectors.h"

namespace test {

// The keys of the protocol in tests/vectors/hotword/README.md.
std::set<std::string> HotwordCaseKeys();

void RunHotwordCase(const VectorCase& vector_case);

}  // namespace test
