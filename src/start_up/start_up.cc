// Everything that happens when the speech library is loaded, in its order. It runs once, on the
// loading thread, before any native method can be called.
//
// Nothing is undone at exit: the app's threads may then still be inside the library.

#include "base/commandlineflags.h"
#include "base/per_thread.h"
#include "base/raw_log_hooks.h"
#include "base/stack_dump.h"
#include "base/sysinfo.h"
#include "base/time/zone_info_source.h"
#include "base/vlog_is_on.h"
#include "speech/common/error_domains.h"
#include "speech/qev/engines/net/impl/builtin_layer_factories.h"
#include "speech/qev/utils/quantized_multiply.h"

// The linker puts this in the place of Abseil's weak definition, before any code runs.
namespace absl::time_internal::cctz_extension {
ZoneInfoSourceFactory zone_info_source_factory = ::ZoneInfoSourceFactory;
}  // namespace absl::time_internal::cctz_extension

namespace {

void StartUp() {
  qev::RegisterBuiltinLayerFactories();
  qev::ConfigureGemmThreads();
  RegisterKerloErrorCodes();
  RegisterSpeechErrorCodes();
  InstallRawLogHooks();
  InstallSymbolizer();
  CpuIdleSeconds();
  InitVModule();
  PerThread::CreateKey();
  RegisterRetiredFlag("tracer_debug_refcounts");
}

[[maybe_unused]] const bool kStarted = (StartUp(), true);

}  // namespace
