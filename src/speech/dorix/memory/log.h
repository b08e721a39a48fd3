// The speech core's log and checks. Nothing here allocates.
//
// A CHECK guards an invariant and aborts, so input must never be able to fail one. A REQUIRE logs
// the same line but only yields false, for refusing input.

#pragma once

#include <cstdint>
#include <cstdlib>

namespace dorix {

// Writes to the Android log at error priority, under the core's tag.
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2), cold));

namespace internal {

struct Comparison {
  const char* file;
  int line;
  const char* check;
  const char* left_text;
  const char* right_text;
};

// Logs a comparison that does not hold, with its operands.
void LogFailedComparison(const Comparison& comparison, int64_t left, int64_t right);

}  // namespace internal
}  // namespace dorix

#define DORIX_REQUIRE_INT(check, op, a, b)                                                  \
  [](int64_t left_value, int64_t right_value) {                                             \
    if (left_value op right_value) return true;                                             \
    ::dorix::internal::LogFailedComparison({__FILE__, __LINE__, check, #a, #b}, left_value, \
                                           right_value);                                    \
    return false;                                                                           \
  }(a, b)

#define DORIX_REQUIRE_TRUE(condition, text) \
  ((condition) || (::dorix::LogError("%s:%d CHECK_TRUE(%s)\n", __FILE__, __LINE__, text), false))

#define REQUIRE_TRUE(condition) DORIX_REQUIRE_TRUE(condition, #condition)
#define REQUIRE_INT_GE(a, b) DORIX_REQUIRE_INT("CHECK_INT_GE", >=, a, b)
#define REQUIRE_INT_GT(a, b) DORIX_REQUIRE_INT("CHECK_INT_GT", >, a, b)
#define REQUIRE_INT_LE(a, b) DORIX_REQUIRE_INT("CHECK_INT_LE", <=, a, b)

#define CHECK_INT_LE(a, b) (REQUIRE_INT_LE(a, b) ? void() : std::abort())

#define CHECK_TRUE(condition) (DORIX_REQUIRE_TRUE(condition, #condition) ? void() : std::abort())
