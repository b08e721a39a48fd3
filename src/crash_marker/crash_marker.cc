#include "crash_marker/crash_marker.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <utility>

namespace crash_marker {
namespace {

using SignalAction = struct sigaction;

// None of these has a destructor: a crash may come while the process exits.
std::atomic<char*> crash_marker_path{nullptr};
std::atomic<int> path_readers{0};
SignalAction saved_signal_actions[NSIG];
bool actions_saved = false;
pthread_mutex_t install_mutex = PTHREAD_MUTEX_INITIALIZER;

void SetPath(MarkerPath path) {
  char* const old_path = crash_marker_path.exchange(path.release());
  // A handler on another thread may be reading the old path. Leak it then, rather than wait.
  if (path_readers == 0) std::free(old_path);
}

// All that follows, up to the handler itself, is async-signal-safe.

void CreateMarker() {
  ++path_readers;
  int file = -1;
  do {
    file = open(crash_marker_path, O_WRONLY | O_CREAT | O_EXCL, 0644);
  } while (file < 0 && errno == EINTR);
  --path_readers;
  if (file >= 0) close(file);
}

// The last resort, for when something in the process intercepts sigaction and refuses.
long ResetSignalToDefaultRaw(int signal) {
  const struct {
    void (*handler)(int) = SIG_DFL;
    unsigned long flags = SA_RESTART;
    void (*restorer)() = nullptr;
    uint64_t mask = 0;
  } kernel_action;
  return syscall(SYS_rt_sigaction, signal, &kernel_action, nullptr, sizeof(kernel_action.mask));
}

void RestoreSavedAction(int signal) {
  if (sigaction(signal, &saved_signal_actions[signal], nullptr) != 0) {
    ResetSignalToDefaultRaw(signal);
  }
}

// Whether returning from the handler runs the faulting instruction again.
bool RecursOnReturn(int signal, const siginfo_t& info) {
#if defined(__x86_64__)
  if (signal == SIGTRAP) return false;  // A trap is reported after its instruction here.
#endif
  const bool from_kernel = info.si_code > 0;
  return from_kernel && signal != SIGABRT;
}

// The signal stays blocked until the handler returns, and then meets the restored action.
void SendAgain(int signal) {
  if (syscall(SYS_tgkill, getpid(), gettid(), signal) != 0) _exit(1);
}

void CrashMarkerSignalHandler(int signal, siginfo_t* info, void* context);

SignalAction HandlerAction() {
  SignalAction action{};
  action.sa_sigaction = CrashMarkerSignalHandler;
  action.sa_flags = SA_ONSTACK | SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  return action;
}

// Someone has put the handler back with signal(), or calls it from a plain handler of their own.
// Its arguments cannot be trusted then, so it installs itself properly and lets the fault recur.
bool ReinstallIfDisplaced(int signal) {
  SignalAction current{};
  if (sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0) {
    return false;
  }
  SignalAction action = HandlerAction();
  sigaddset(&action.sa_mask, signal);
  if (sigaction(signal, &action, nullptr) != 0) RestoreSavedAction(signal);
  return true;
}

void CrashMarkerSignalHandler(int signal, siginfo_t* info, void* /*context*/) {
  const int saved_errno = errno;
  if (!ReinstallIfDisplaced(signal)) {
    CreateMarker();
    RestoreSavedAction(signal);
    if (!RecursOnReturn(signal, *info)) SendAgain(signal);
  }
  errno = saved_errno;
}

bool InstallForAllSignals() {
  SignalAction previous[NSIG] = {};
  SignalAction action = HandlerAction();
  for (const int signal : kCrashSignals) {
    if (sigaction(signal, nullptr, &previous[signal]) != 0) return false;
    sigaddset(&action.sa_mask, signal);
  }
  // Saving again would save this handler, which would then hand each signal back to itself.
  if (!actions_saved) std::copy_n(previous, NSIG, saved_signal_actions);

  const auto install = [&](int signal) { return sigaction(signal, &action, nullptr) == 0; };
  if (!std::all_of(std::begin(kCrashSignals), std::end(kCrashSignals), install)) {
    for (const int signal : kCrashSignals) sigaction(signal, &previous[signal], nullptr);
    return false;
  }
  actions_saved = true;
  return true;
}

}  // namespace

bool InstallSignalHandler(MarkerPath path) {
  pthread_mutex_lock(&install_mutex);
  SetPath(std::move(path));
  const bool installed = InstallForAllSignals();
  pthread_mutex_unlock(&install_mutex);
  return installed;
}

}  // namespace crash_marker
