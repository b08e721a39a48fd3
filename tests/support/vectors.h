// Replays the cases of a folder of tests/vectors/. Each folder's README gives its protocol.

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"

namespace test {

// One line of cases.txt. Asking for a key or a file that it lacks throws, which fails the case.
class VectorCase {
 public:
  VectorCase(std::string directory, std::map<std::string, std::string> values);

  bool Has(const std::string& key) const { return values_.count(key) != 0; }
  bool Refused() const { return Has("refused") && Int("refused") != 0; }

  const std::string& Text(const std::string& key) const;
  int64_t Int(const std::string& key) const { return std::stoll(Text(key)); }
  double Real(const std::string& key) const { return std::stod(Text(key)); }

  // A value of the form "1:2,3:4".
  std::vector<std::vector<int>> Tuples(const std::string& key) const;

  // The contents of the file that a key names, and of a file of the case's folder.
  Bytes File(const std::string& key) const { return FileNamed(Text(key)); }
  Samples Audio(const std::string& key) const { return ToSamples(File(key)); }
  Bytes FileNamed(const std::string& name) const { return ReadFile(directory_ + "/" + name); }

 private:
  std::string directory_;
  std::map<std::string, std::string> values_;
};

// Runs every case of `folder`, taken from $DORIX_TEST_VECTORS when that is set, and names each one
// that fails. A key outside `known_keys` fails its case, and a folder without cases fails the test.
void ReplayVectors(const std::string& folder, const std::set<std::string>& known_keys,
                   const std::function<void(const VectorCase&)>& run);

}  // namespace test
