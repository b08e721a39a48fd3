#pragma once

#include <string>
#include <vector>

namespace test {

struct LogLine {
  int priority;
  std::string tag;
  std::string text;
};

// Collects the Android log's lines, from all threads, while it lives. One at a time.
class LogCapture {
 public:
  LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  ~LogCapture();

  std::vector<LogLine> lines() const;

  // The texts of all lines, joined.
  std::string text() const;
};

}  // namespace test
