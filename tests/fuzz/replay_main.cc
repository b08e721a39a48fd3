// Runs a fuzz target on its seeds, and on the inputs in the folders that its arguments name.

#include <cstdio>
#include <filesystem>

#include "fuzz/fuzz_target.h"

int main(int argc, char** argv) {
  std::vector<test::Bytes> inputs = test::FuzzSeeds();
  for (int i = 1; i < argc; ++i) {
    // A target that has never found anything has no folder.
    if (!std::filesystem::exists(argv[i])) continue;
    const std::vector<test::Bytes> kept = test::ReadFiles(argv[i]);
    inputs.insert(inputs.end(), kept.begin(), kept.end());
  }
  for (const test::Bytes& input : inputs) test::FuzzOne(input);
  std::printf("Replayed %zu inputs.\n", inputs.size());
  return inputs.empty() ? 1 : 0;
}
