// Connects a fuzz target to libFuzzer.

#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/fuzz_target.h"

// Writes the seeds into $DORIX_FUZZ_SEEDS, before libFuzzer reads its corpus folders.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  const char* const directory = std::getenv("DORIX_FUZZ_SEEDS");
  if (directory == nullptr) return 0;
  int index = 0;
  for (const test::Bytes& seed : test::FuzzSeeds()) {
    std::ofstream(directory + ("/" + std::to_string(index++)), std::ios::binary)
        << std::string(seed.begin(), seed.end());
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test::FuzzOne(test::Bytes(data, data + size));
  return 0;
}
