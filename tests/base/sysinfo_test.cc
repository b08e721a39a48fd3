/*
 * Points the readers of /proc at a folder that each test fills, and checks the values they parse
 * and the lines they log when they fail. The fixture sets the prefix before a test's body and
 * resets it afterwards, so a reader finds just the files that the test has written by then.
 */
#include "base/sysinfo.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/vlog_is_on.h"
#include "support/log_capture.h"

namespace {

using testing::HasSubstr;

// Stands in for /proc, in a folder whose name would go wrong as a format.
class Sysinfo : public testing::Test {
 protected:
  Sysinfo() {
    std::filesystem::create_directories(root_ + "/proc");
    FLAGS_procfs_prefix = root_.c_str();
  }
  ~Sysinfo() override {
    FLAGS_procfs_prefix = "";
    std::filesystem::remove_all(root_);
  }

  void Write(const std::string& path, const char* text) { std::ofstream(root_ + path) << text; }

  // `root_` is built from this, so it has to be declared first.
  const std::string pid_ = std::to_string(getpid());
  const std::string root_ = testing::TempDir() + "sysinfo_%s_" + pid_;
  const test::LogCapture log_;
};

TEST_F(Sysinfo, ReadsAValueOrTheRestOfALine) {
  Write("/proc/" + pid_ + "_" + pid_, "Size: none\nName: two words\nSize: 12 kB\nSize: 13 kB\n");
  int size = 0;
  char rest[4096];
  // Pid 0 stands for the calling process, so both places in the path get getpid(). `Size: none`
  // does not parse as a number and is passed over, and 12 is taken before 13.
  ASSERT_TRUE(ReadProcKeyword("/proc/%d_%d", 0, "Size:", "%d", &size));
  // Without a format the rest of the line is copied, leading space included.
  ASSERT_TRUE(ReadProcKeyword("/proc/%d_%d", getpid(), "Name:", nullptr, rest));
  EXPECT_EQ(size, 12);
  EXPECT_STREQ(rest, " two words");
}

TEST_F(Sysinfo, IdleTimeIsTheFourthNumberInTicks) {
  // The file does not exist yet, which gives -1 and, as checked below, no log line.
  EXPECT_EQ(CpuIdleSeconds(), -1.0);
  Write("/proc/stat", "cpu  1 2 3 1000 5\ncpu0 1 2 3 4 5\n");
  // 1000 ticks at 100 a second are 10 seconds.
  EXPECT_DOUBLE_EQ(CpuIdleSeconds(), 10.0);
  EXPECT_EQ(log_.text(), "");
}

TEST_F(Sysinfo, LogsThreeFailuresOfAKeywordAndAMissingFileOnlyWhenVerbose) {
  Write("/proc/file", "other 1\n");
  int value = 0;
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(ReadProcKeyword("/proc/file", 0, "gone", "%d", &value));
  // A folder can be opened but not read, which leads to the error after the opening.
  EXPECT_FALSE(ReadProcKeyword("/proc", 0, "folder", "%d", &value));
  FLAGS_v = 2;
  EXPECT_FALSE(ReadProcKeyword("/proc/none", 0, "any", "%d", &value));
  FLAGS_v = 0;

  const auto lines = log_.lines();
  // Three of the five missing keywords, the folder, and the missing file at verbosity 2.
  ASSERT_EQ(lines.size(), 5);
  EXPECT_THAT(lines[2].text, HasSubstr(" gone: not found\n"));
  EXPECT_THAT(lines[3].text, HasSubstr(" folder: Error while reading: Is a directory\n"));
  EXPECT_THAT(lines[4].text, HasSubstr(" /proc/none: Error opening file " + root_ +
                                       "/proc/none for reading: No such file or directory\n"));
}

TEST_F(Sysinfo, AnUnusualClockRateIsLogged) {
  EXPECT_DOUBLE_EQ(ClockTickSecondsAt(250), 0.004);
  // 250 is logged but still used, while -1, sysconf's failure, falls back to 100 ticks a second.
  EXPECT_DOUBLE_EQ(ClockTickSecondsAt(-1), 0.01);
  EXPECT_THAT(
      log_.text(),
      testing::ContainsRegex("Found clock_hz == 250, expected 100\n.*sysconf\\(_SC_CLK_TCK\\): "));
}

TEST(SysinfoDeathTest, APathThatDoesNotFitIsFatal) {
  EXPECT_DEATH(ReadProcKeyword(std::string(4096, 'x').c_str(), 0, "key", "%*d"),
               "Check failed: snprintf\\(buf, buf_size, spec, pid, pid\\) < buf_size");
}

}  // namespace
