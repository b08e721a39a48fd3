// The process's registry of flags. The library parses no command line, so the registry only keeps
// definitions from clashing and attaches validators to them. Any thread may use it.

#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "absl/synchronization/mutex.h"
#include "base/flag_ops.h"

using ValidateFunction = bool (*)(const char* flag_name, const std::string& value);

// Its strings must live as long as the process.
struct Flag {
  struct ValueDeleter {
    void operator()(void* value) const { ops(FlagOp::kDelete, nullptr, value); }
    FlagOps ops;
  };
  using Value = std::unique_ptr<void, ValueDeleter>;

  const char* name;
  const char* file;
  const char* type_name;
  FlagOps ops;
  bool retired = false;           // The name is reserved, and no longer means anything.
  const void* address = nullptr;  // Of the variable through which the program reads the flag.
  ValidateFunction validator = nullptr;
  Value default_value{ops(FlagOp::kNew, nullptr, nullptr), {ops}};
  Value current_value{ops(FlagOp::kCopy, default_value.get(), nullptr), {ops}};
};

class FlagRegistry {
 public:
  // Two flags of one name end the process, unless both are retired. Only a flag that is indexed by
  // its address can be given a validator.
  void RegisterFlag(Flag flag, bool index_by_address);

  // Fails, with a warning, when no flag is at `address` or it has another validator. Null clears.
  bool SetValidator(const void* address, ValidateFunction validator);

 private:
  absl::Mutex mutex_;
  std::map<std::string_view, Flag> by_name_;
  std::map<const void*, Flag*> by_address_;
};

FlagRegistry* GetFlagRegistry();

void RegisterRetiredFlag(const char* name);

inline bool RegisterValidateFunction(const void* address, ValidateFunction validator) {
  return GetFlagRegistry()->SetValidator(address, validator);
}

// Writes at most 254 characters to standard error.
void ReportFlagError(const char* format, ...) __attribute__((format(printf, 1, 2), cold));

// Ends the process; or, when a test has pointed `flags_exit_hook` at a bool, sets that and returns.
void FlagsExit(int status);
extern bool* flags_exit_hook;
