#include "base/commandlineflags.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/logging.h"
#include "base/once.h"

bool* flags_exit_hook = nullptr;

namespace {

void ReportClash(const Flag& first, const Flag& second) {
  if (first.retired != second.retired) {
    ReportFlagError("ERROR: retired flag '%s' was defined normally in file '%s'.\n", first.name,
                    first.retired ? second.file : first.file);
  } else if (first.ops != second.ops) {
    ReportFlagError(
        "ERROR: flag '%s' was defined more than once but with differing types. Defined in files "
        "'%s' and '%s' with types '%s' and '%s', respectively.\n",
        first.name, first.file, second.file, first.type_name, second.type_name);
  } else if (std::strcmp(first.file, second.file) != 0) {
    ReportFlagError("ERROR: flag '%s' was defined more than once (in files '%s' and '%s').\n",
                    first.name, first.file, second.file);
  } else {
    ReportFlagError(
        "ERROR: something wrong with flag '%s' in file '%s'.  One possibility: file '%s' is being "
        "linked both statically and dynamically into this executable. e.g. some files listed as "
        "srcs to a test and also listed as srcs of some shared lib deps of the same test.\n",
        first.name, first.file, first.file);
  }
}

}  // namespace

void FlagRegistry::RegisterFlag(Flag flag, bool index_by_address) {
  const absl::MutexLock lock(&mutex_);
  const std::string_view name = flag.name;
  if (const auto entry = by_name_.find(name); entry != by_name_.end()) {
    const Flag& first = entry->second;
    if (first.retired && flag.retired && first.ops == flag.ops) return;
    ReportClash(first, flag);
    FlagsExit(1);
    return;
  }
  Flag& stored = by_name_.emplace(name, std::move(flag)).first->second;
  if (index_by_address) by_address_.emplace(stored.address, &stored);
}

bool FlagRegistry::SetValidator(const void* address, ValidateFunction validator) {
  const absl::MutexLock lock(&mutex_);
  const auto entry = by_address_.find(address);
  if (entry == by_address_.end()) {
    LOG(WARNING) << "Ignoring RegisterValidateFunction() for flag pointer " << address
                 << ": no flag found at that address";
    return false;
  }
  Flag& flag = *entry->second;
  if (flag.validator != nullptr && validator != nullptr && flag.validator != validator) {
    LOG(WARNING) << "Ignoring RegisterValidateFunction() for flag '" << flag.name
                 << "': validate-fn already registered";
    return false;
  }
  flag.validator = validator;
  return true;
}

FlagRegistry* GetFlagRegistry() { return ProcessWide<FlagRegistry>(); }

void RegisterRetiredFlag(const char* name) {
  GetFlagRegistry()->RegisterFlag({name, __FILE__, "RETIRED", BoolFlagOps, /*retired=*/true},
                                  /*index_by_address=*/false);
}

void ReportFlagError(const char* format, ...) {
  char text[255];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  std::fputs(text, stderr);
  std::fflush(stderr);
}

void FlagsExit(int status) {
  if (flags_exit_hook == nullptr) std::exit(status);
  *flags_exit_hook = true;
}
