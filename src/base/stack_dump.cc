#include "base/stack_dump.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "absl/debugging/stacktrace.h"
#include "absl/synchronization/mutex.h"

std::atomic<bool> symbolize_stack_dumps{true};
std::atomic<StackDumpHook> stack_dump_hook{nullptr};

namespace {

constexpr int kMaxFrames = 32;
constexpr char kIndent[] = "    ";
constexpr int kAddressWidth = 18;

void DumpFrame(void* address, StackDumpWriter writer, void* argument) {
  char line[1024];
  if (symbolize_stack_dumps) {
    char name[900];
    // After a call that does not return, the return address is already in the next function.
    const bool named = SymbolizeStub(static_cast<char*>(address) - 1, name, sizeof(name)) ||
                       SymbolizeStub(address, name, sizeof(name));
    std::snprintf(line, sizeof(line), "%s@ %*p  %s\n", kIndent, kAddressWidth, address,
                  named ? name : "(unknown)");
  } else {
    std::snprintf(line, sizeof(line), "%s@ %*p\n", kIndent, kAddressWidth, address);
  }
  writer(line, argument);
}

}  // namespace

void DumpStackTrace(int skip, StackDumpWriter writer, void* argument) {
  void* frames[kMaxFrames];
  const int num_frames = absl::GetStackTrace(frames, kMaxFrames, skip + 1);
  for (int i = 0; i < num_frames; ++i) DumpFrame(frames[i], writer, argument);
  if (const StackDumpHook hook = stack_dump_hook) hook(frames, num_frames);
}

void WriteToStandardError(const char* line, void* /*unused*/) {
  const int saved_errno = errno;
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, std::strlen(line));
  errno = saved_errno;
}

bool SymbolizeStub(const void* /*address*/, char* /*name*/, int /*size*/) { return false; }

// The pinned Abseil has the hook, but warns that later ones will not.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void InstallSymbolizer() { absl::RegisterSymbolizer(SymbolizeStub); }
