// A transcript is a list of steps, one on each unindented line, each followed by the indented lines
// that it must print.

#pragma once

#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "support/vectors.h"

namespace test {

// One step while it runs: its arguments to read, and its output so far.
class Step {
 public:
  explicit Step(const std::string& arguments) : arguments_(arguments) {}

  bool HasArgument() { return !(arguments_ >> std::ws).eof(); }

  template <typename T = int>
  T Argument() {
    T value{};
    if (!(arguments_ >> value)) throw std::runtime_error("a step lacks an argument");
    return value;
  }

  // Starts a line with these values; Append adds to it.
  template <typename... Values>
  void Print(const Values&... values) {
    lines_.emplace_back();
    Append(values...);
  }

  template <typename... Values>
  void Append(const Values&... values) {
    (AppendText(Format(values)), ...);
  }

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  template <typename T>
  static std::string Format(const T& value) {
    std::ostringstream text;
    text.precision(9);
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
      text << +value;
    } else {
      text << value;
    }
    return text.str();
  }

  void AppendText(const std::string& text) {
    lines_.back() += (lines_.back().empty() ? "" : " ") + text;
  }

  std::istringstream arguments_;
  std::vector<std::string> lines_;
};

using StepTable = std::map<std::string, std::function<void(Step&)>>;

// Carries out the case's `transcript` with the function that each step names, up to the first
// difference.
void ReplayTranscript(const VectorCase& vector_case, const StepTable& steps);

}  // namespace test
