// The registry that gives error codes their names. A code is 0 or negative.

#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>

inline constexpr int32_t SUCCESS = 0;

struct ErrorInfo {
  std::string domain;
  std::string name;
  int32_t code;
  std::string description;
};

std::ostream& operator<<(std::ostream& stream, const ErrorInfo& info);

// It has no lock: codes are registered at start-up, and only looked up afterwards.
class ErrorCodeRegistry {
 public:
  ErrorCodeRegistry();

  // The code must be negative and new.
  void Register(const ErrorInfo& info);

  // Null for a code that is not registered.
  const ErrorInfo* Find(int32_t code) const;

 private:
  std::unordered_map<int32_t, ErrorInfo> errors_;
};

ErrorCodeRegistry* GetErrorCodeRegistry();

// Constructing one registers a code with the process's registry.
struct ErrorCodeRegistrar {
  ErrorCodeRegistrar(const char* domain, const char* name, int32_t code, const char* description);
};

// "domain::NAME", followed by " (description)" if `verbose`; the number for an unknown code.
std::string FormatErrorCode(int32_t code, bool verbose);

inline std::string ErrorCodeToString(int32_t code) { return FormatErrorCode(code, false); }
inline std::string ErrorCodeToVerboseString(int32_t code) { return FormatErrorCode(code, true); }
