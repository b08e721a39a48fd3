/*
 * Turns each non-blank line of cases.txt into a name and key=value words, and hands them to the
 * caller's function as a VectorCase. Values stay text until that function asks for a number or a
 * tuple, so a missing key or malformed number throws while the case runs. The loop turns such an
 * exception into a test failure and goes on to the next line.
 */
#include "support/vectors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace test {
namespace {

// An empty text gives no pieces and a trailing separator adds none, but "1,,2" gives an empty
// middle piece, which Tuples turns into an empty tuple.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::istringstream stream(text);
  for (std::string piece; std::getline(stream, piece, separator);) pieces.push_back(piece);
  return pieces;
}

std::map<std::string, std::string> ParseValues(std::istream& words,
                                               const std::set<std::string>& known_keys) {
  std::map<std::string, std::string> values;
  for (std::string word; words >> word;) {
    const size_t equals = word.find('=');
    const std::string key = word.substr(0, equals);
    if (equals == std::string::npos || known_keys.count(key) == 0) {
      throw std::runtime_error("unknown key in " + word);
    }
    // Only the first '=' separates, so "a=b=c" stores "b=c" under "a". A repeated key keeps its
    // last value.
    values[key] = word.substr(equals + 1);
  }
  return values;
}

}  // namespace

VectorCase::VectorCase(std::string directory, std::map<std::string, std::string> values)
    : directory_(std::move(directory)), values_(std::move(values)) {}

const std::string& VectorCase::Text(const std::string& key) const {
  if (!Has(key)) throw std::runtime_error("missing key " + key);
  return values_.at(key);
}

std::vector<std::vector<int>> VectorCase::Tuples(const std::string& key) const {
  std::vector<std::vector<int>> tuples;
  for (const std::string& tuple : Split(Text(key), ',')) {
    tuples.emplace_back();
    for (const std::string& number : Split(tuple, ':')) tuples.back().push_back(std::stoi(number));
  }
  return tuples;
}

void ReplayVectors(const std::string& folder, const std::set<std::string>& known_keys,
                   const std::function<void(const VectorCase&)>& run) {
  const char* const root = std::getenv("DORIX_TEST_VECTORS");
  // The parentheses make a std::string first, since two C strings cannot be added.
  const std::string directory = root != nullptr ? root + ("/" + folder) : VectorFolder(folder);
  std::ifstream cases(directory + "/cases.txt");
  int count = 0;
  for (std::string line; std::getline(cases, line);) {
    std::istringstream words(line);
    std::string name;
    if (!(words >> name)) continue;
    ++count;
    SCOPED_TRACE("case " + name);
    try {
      // Parsing happens inside the try, so an unknown key fails this case alone.
      run(VectorCase(directory, ParseValues(words, known_keys)));
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
  }
  // A file that cannot be opened also ends here with a count of zero.
  EXPECT_GT(count, 0) << "no cases in " << directory << "/cases.txt";
}

}  // namespace test
