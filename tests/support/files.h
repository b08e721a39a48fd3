// The files that tests, fuzz targets and the benchmark read. Whatever cannot be read throws.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// Heap memory is 16-byte aligned, as model bytes must be.
using Bytes = std::vector<uint8_t>;
using Samples = std::vector<int16_t>;

// The full path of a file, given its path within the repository.
std::string SourcePath(const std::string& path);

// The full path of a folder of tests/vectors/.
std::string VectorFolder(const std::string& folder);

Bytes ReadFile(const std::string& path);

// Every file in `directory` with the extension `suffix` (".model"), in the order of their names.
std::vector<Bytes> ReadFiles(const std::string& directory, const std::string& suffix = "");

// Little-endian 16-bit samples.
Samples ToSamples(const Bytes& bytes);

// A model or configuration, and the samples of a recording, from examples/.
Bytes ExampleFile(const std::string& name);
Samples ExampleRecording(const std::string& name);

// Uniform noise within +-`peak`: the same for a seed on every machine.
Samples Noise(size_t count, int16_t peak, uint32_t seed = 1);

}  // namespace test
