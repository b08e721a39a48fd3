#include "speech/common/error_code.h"

#include "base/check.h"
#include "base/once.h"
#include "base/string_printf.h"

namespace {

constexpr size_t kInitialBuckets = 193;

}  // namespace

std::ostream& operator<<(std::ostream& stream, const ErrorInfo& info) {
  stream << info.domain << "::" << info.name << " (" << info.code << ")";
  if (!info.description.empty()) stream << ": " << info.description;
  return stream << '\n';
}

ErrorCodeRegistry::ErrorCodeRegistry() : errors_(kInitialBuckets) {
  errors_.emplace(SUCCESS, ErrorInfo{"", "SUCCESS", SUCCESS, "operation successful"});
}

void ErrorCodeRegistry::Register(const ErrorInfo& info) {
  const int32_t code = info.code;
  CHECK_LT(code, 0) << "; cannot register non-negative error code " << info;
  const auto [entry, is_new] = errors_.emplace(code, info);
  if (is_new) return;
  LOG(FATAL) << "; cannot register error code " << info << " because an error with the same "
             << "code already exists: " << entry->second;
}

const ErrorInfo* ErrorCodeRegistry::Find(int32_t code) const {
  const auto entry = errors_.find(code);
  return entry != errors_.end() ? &entry->second : nullptr;
}

ErrorCodeRegistry* GetErrorCodeRegistry() { return ProcessWide<ErrorCodeRegistry>(); }

ErrorCodeRegistrar::ErrorCodeRegistrar(const char* domain, const char* name, int32_t code,
                                       const char* description) {
  GetErrorCodeRegistry()->Register({domain, name, code, description});
}

std::string FormatErrorCode(int32_t code, bool verbose) {
  const ErrorInfo* const info = GetErrorCodeRegistry()->Find(code);
  if (info == nullptr) return StringPrintf("%d", code);
  if (info->domain.empty()) return info->name;
  std::string text = info->domain + "::" + info->name;
  if (verbose && !info->description.empty()) text += " (" + info->description + ")";
  return text;
}
