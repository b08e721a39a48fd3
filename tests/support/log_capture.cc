/*
 * Collects log lines, from whichever thread, while a LogCapture exists. The list is shared and the
 * destructor ends the redirection, so captures must not overlap.
 */
#include "support/log_capture.h"

#include <mutex>

#include "platform/log_stand_in.h"

namespace test {
namespace {

std::mutex mutex;
std::vector<LogLine> captured;

void Capture(int priority, const char* tag, const char* text) {
  const std::lock_guard lock(mutex);
  captured.push_back({priority, tag, text});
}

}  // namespace

LogCapture::LogCapture() { platform::RedirectLog(Capture); }

LogCapture::~LogCapture() {
  // Redirected before the list is cleared, so later lines do not go to Capture.
  platform::RedirectLog(nullptr);
  const std::lock_guard lock(mutex);
  captured.clear();
}

std::vector<LogLine> LogCapture::lines() const {
  const std::lock_guard lock(mutex);
  return captured;
}

std::string LogCapture::text() const {
  std::string joined;
  for (const LogLine& line : lines()) joined += line.text;
  return joined;
}

}  // namespace test
