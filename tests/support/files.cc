/*
 * Locates and reads test data under the source directory and makes repeatable noise. The readers
 * build on ReadFile, which throws if a file cannot be opened, so callers need not check for a
 * missing one.
 */
#include "support/files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <stdexcept>

namespace test {

std::string SourcePath(const std::string& path) { return DORIX_SOURCE_DIR "/" + path; }

std::string VectorFolder(const std::string& folder) {
  return SourcePath("tests/vectors/" + folder);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  const Bytes bytes(std::istreambuf_iterator<char>(file), {});
  // A copy has no spare capacity, so the address sanitizer sees a read past the end.
  return {bytes.begin(), bytes.end()};
}

std::vector<Bytes> ReadFiles(const std::string& directory, const std::string& suffix) {
  // The set sorts the paths, as a directory is listed in no particular order.
  std::set<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (suffix.empty() || entry.path().extension() == suffix) paths.insert(entry.path());
  }
  std::vector<Bytes> files;
  files.reserve(paths.size());
  for (const std::string& path : paths) files.push_back(ReadFile(path));
  return files;
}

Samples ToSamples(const Bytes& bytes) {
  // An odd last byte is dropped: 5 bytes give 2 samples.
  Samples samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    // Bytes 0x34, 0x12 give 0x1234, and 0xFF, 0xFF give -1.
    samples[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
  return samples;
}

Bytes ExampleFile(const std::string& name) { return ReadFile(SourcePath("examples/" + name)); }

Samples ExampleRecording(const std::string& name) {
  constexpr int kWavHeaderBytes = 44;
  const Bytes file = ExampleFile(name);
  return ToSamples({file.begin() + kWavHeaderBytes, file.end()});
}

Samples Noise(size_t count, int16_t peak, uint32_t seed) {
  std::mt19937 random(seed);
  Samples samples(count);
  // A peak of 3 takes the remainder by 7, 0 to 6, down to -3 to 3. The cast comes first, as an
  // unsigned subtraction would wrap.
  for (int16_t& sample : samples) sample = static_cast<int>(random() % (2 * peak + 1)) - peak;
  return samples;
}

}  // namespace test
