// Every test installs the handler in a child process, which then really receives the signal.

#include "crash_marker/crash_marker.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Which calls of sigaction fail.
std::function<bool(int signal, const struct sigaction* action)> sigaction_fails;

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier): the linker's --wrap dictates these names.
extern "C" int __real_sigaction(int signal, const struct sigaction* action, struct sigaction* old);
// Calls of sigaction from the linked code arrive here, and `sigaction_fails` picks those that
// return -1. While it is empty, every call goes through.
extern "C" int __wrap_sigaction(int signal, const struct sigaction* action, struct sigaction* old) {
  if (sigaction_fails && sigaction_fails(signal, action)) return -1;
  return __real_sigaction(signal, action, old);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace crash_marker {
namespace {

namespace fs = std::filesystem;
using ::testing::ExitedWithCode;
using ::testing::KilledBySignal;

// A child adds the signal's number to this for its exit status, such as 111 for SIGSEGV, to show
// which signal reached the earlier action.
constexpr int kExitFromEarlierAction = 100;

void WriteToUnmappedAddress() {
  // Volatile, so that the compiler can neither reason about the constant address nor drop the
  // write.
  volatile uintptr_t address = 16;
  *reinterpret_cast<volatile int*>(address) = 1;
}

void Breakpoint() {
#if defined(__x86_64__)
  asm volatile("int3");
#else
  asm volatile("brk #0");
#endif
}

void WriteToClosedPipe() {
  int ends[2];
  if (pipe(ends) == 0 && close(ends[0]) == 0 && write(ends[1], "x", 1) > 0) _exit(1);
}

class CrashMarkerTest : public testing::Test {
 protected:
  CrashMarkerTest() {
    // Children inherit the limit, so their crashes leave no core files behind.
    const rlimit no_core_files{0, 0};
    setrlimit(RLIMIT_CORE, &no_core_files);
    fs::create_directory(directory_);
  }
  ~CrashMarkerTest() override { fs::remove_all(directory_); }

  // strdup makes a copy that does not depend on `path`, whose memory may be gone when the signal
  // arrives.
  static bool TryInstall(const fs::path& path) {
    return InstallSignalHandler(MarkerPath(strdup(path.c_str())));
  }

  // No test expects status 1, so a failed install in the child fails the test.
  static void Install(const fs::path& path) {
    if (!TryInstall(path)) _exit(1);
  }

  // Whether an empty marker was there. Removes it.
  bool TakeMarker() const {
    // Removal keeps a marker of one round from passing for that of the next. One with content
    // gives false and stays.
    return fs::exists(marker_) && fs::file_size(marker_) == 0 && fs::remove(marker_);
  }

  const fs::path directory_ = testing::TempDir() + "crash_marker_" + std::to_string(getpid());
  const fs::path marker_ = directory_ / "marker";
};

TEST_F(CrashMarkerTest, EachSignalLeavesTheMarkerAndMeetsTheEarlierAction) {
  for (const int signal : kCrashSignals) {
    SCOPED_TRACE(strsignal(signal));
    const auto crash = [&](void (*earlier_action)(int)) {
      // Comes before the install, which can only take note of an action that is already there.
      std::signal(signal, earlier_action);
      Install(marker_);
      std::raise(signal);
    };
    EXPECT_EXIT(crash(SIG_DFL), KilledBySignal(signal), "");
    EXPECT_TRUE(TakeMarker());
    EXPECT_EXIT(crash([](int received) { _exit(kExitFromEarlierAction + received); }),
                ExitedWithCode(kExitFromEarlierAction + signal), "");
    EXPECT_TRUE(TakeMarker());
  }
}

TEST_F(CrashMarkerTest, RealFaultsStillKill) {
  // After a bad write the same instruction runs again if the handler returns, a path that
  // std::raise does not take.
  const std::pair<void (*)(), int> faults[] = {{WriteToUnmappedAddress, SIGSEGV},
                                               {std::abort, SIGABRT},
                                               {Breakpoint, SIGTRAP},
                                               {WriteToClosedPipe, SIGPIPE}};
  for (const auto& fault : faults) {
    SCOPED_TRACE(strsignal(fault.second));
    const auto crash = [&] {
      // A child starts with the actions of the test process, and an ignored SIGPIPE, for one,
      // would let it survive.
      std::signal(fault.second, SIG_DFL);
      Install(marker_);
      fault.first();
    };
    EXPECT_EXIT(crash(), KilledBySignal(fault.second), "");
    EXPECT_TRUE(TakeMarker());
  }
}

TEST_F(CrashMarkerTest, ASecondInstallChangesOnlyThePath) {
  const auto crash = [&] {
    Install(directory_ / "first");
    // This install finds the handler of the first one in place. Were that kept as the earlier
    // action, the signal would never get to the default one.
    Install(marker_);
    WriteToUnmappedAddress();
  };
  EXPECT_EXIT(crash(), KilledBySignal(SIGSEGV), "");
  EXPECT_TRUE(TakeMarker());
  // The marker at the second path is already removed, so an empty folder shows that `first` was
  // not written.
  EXPECT_TRUE(fs::is_empty(directory_));
}

TEST_F(CrashMarkerTest, AnExistingMarkerAndErrnoAreLeftAlone) {
  std::ofstream(marker_) << "kept";
  const auto survive = [&] {
    // With the signal ignored beforehand, the child lives on after the handler and can return
    // errno as its exit status.
    std::signal(SIGPIPE, SIG_IGN);
    Install(marker_);
    errno = EDOM;
    std::raise(SIGPIPE);
    _exit(errno);
  };
  EXPECT_EXIT(survive(), ExitedWithCode(EDOM), "");
  EXPECT_EQ(fs::file_size(marker_), 4U);
}

TEST_F(CrashMarkerTest, AFailedInstallChangesNoAction) {
  for (const bool fail_on_write : {false, true}) {
    const auto crash = [&] {
      // A null action only reads the current one, so SIGFPE fails in the first round while actions
      // are read and in the second while they are changed.
      sigaction_fails = [&](int signal, const struct sigaction* action) {
        return signal == SIGFPE && (action != nullptr) == fail_on_write;
      };
      // A handler left in place for SIGSEGV would write the marker here. If the install succeeded,
      // the child would not crash and the test would fail.
      if (!TryInstall(marker_)) WriteToUnmappedAddress();
    };
    EXPECT_EXIT(crash(), KilledBySignal(SIGSEGV), "");
    EXPECT_FALSE(TakeMarker());
  }
}

TEST_F(CrashMarkerTest, FallsBackToTheDefaultActionWhenSigactionIsRefused) {
  const auto crash = [&] {
    std::signal(SIGSEGV, [](int) { _exit(kExitFromEarlierAction); });
    Install(marker_);
    // Set after the install, so it is the handler's own calls that are refused. The child then has
    // to die of SIGSEGV and not exit with 100 through the earlier action.
    sigaction_fails = [](int, const struct sigaction*) { return true; };
    WriteToUnmappedAddress();
  };
  EXPECT_EXIT(crash(), KilledBySignal(SIGSEGV), "");
  EXPECT_TRUE(TakeMarker());
}

TEST_F(CrashMarkerTest, RecoversFromBeingPutBackAsAPlainHandler) {
  const auto crash = [&] {
    Install(marker_);
    // The inner call returns the installed handler as a plain pointer and the outer one puts it
    // back, without the flags and mask it was installed with.
    std::signal(SIGSEGV, std::signal(SIGSEGV, SIG_DFL));
    WriteToUnmappedAddress();
  };
  EXPECT_EXIT(crash(), KilledBySignal(SIGSEGV), "");
  EXPECT_TRUE(TakeMarker());
}

}  // namespace
}  // namespace crash_marker
