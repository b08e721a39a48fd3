/*
 * Replays a text transcript against a table of step functions and compares what each one prints.
 * Parse groups the lines into steps with their expected output, and ReplayTranscript runs them in
 * order, stopping at the first mismatch or unknown name.
 */
#include "support/transcript.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace test {
namespace {

struct Entry {
  std::string step;
  std::vector<std::string> expected;
};

std::vector<Entry> Parse(const Bytes& transcript) {
  std::vector<Entry> entries;
  std::istringstream text(std::string(transcript.begin(), transcript.end()));
  for (std::string line; std::getline(text, line);) {
    // A line of just two spaces is an expected empty line, while a wholly empty one is skipped.
    // Deeper indentation is kept.
    if (line.rfind("  ", 0) == 0 && !entries.empty()) {
      entries.back().expected.push_back(line.substr(2));
    } else if (!line.empty()) {
      entries.push_back({line, {}});
    }
  }
  return entries;
}

}  // namespace

void ReplayTranscript(const VectorCase& vector_case, const StepTable& steps) {
  const std::vector<Entry> entries = Parse(vector_case.File("transcript"));
  ASSERT_FALSE(entries.empty());
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& [line, expected] = entries[i];
    SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + line.substr(0, 80));
    const std::string name = line.substr(0, line.find(' '));
    ASSERT_EQ(steps.count(name), 1U) << "unknown step";
    Step step(line.substr(name.size()));
    steps.at(name)(step);

    const std::vector<std::string>& printed = step.lines();
    // The lines that both sides have are compared before the counts, so a failure shows the first
    // differing text.
    for (size_t k = 0; k < std::min(printed.size(), expected.size()); ++k) {
      ASSERT_EQ(printed[k], expected[k]) << "in line " << k + 1 << " of the step's output";
    }
    ASSERT_EQ(printed.size(), expected.size());
  }
}

}  // namespace test
