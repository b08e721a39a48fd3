// Checks for the runtime layer and the inference engine. Each operand is evaluated once.
//
// A CHECK guards an invariant and aborts, so input must never be able to fail one:
//
//   CHECK_LT(stage, num_stages) << "in layer " << name;
//
// A REQUIRE logs the same text as an ERROR but only yields false, for refusing input:
//
//   return REQUIRE(weights != nullptr) && REQUIRE_EQ(n_outputs, base.n_outputs);

#pragma once

#include <cstddef>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>

#include "base/logging.h"

namespace base_logging {

// Null when the check holds, and otherwise "expression (first vs. second)".
using CheckMessage = std::unique_ptr<std::string>;

class CheckMessageBuilder {
 public:
  explicit CheckMessageBuilder(const char* expression);
  ~CheckMessageBuilder();

  std::ostream& ForFirstValue() { return stream_; }
  std::ostream& ForSecondValue();
  CheckMessage NewMessage();

 private:
  std::ostringstream stream_;
};

void WriteCheckValue(std::ostream& stream, unsigned char value);
void WriteCheckValue(std::ostream& stream, std::nullptr_t);

template <typename T>
void WriteCheckValue(std::ostream& stream, const T& value) {
  if constexpr (std::is_enum_v<T>) {
    stream << +static_cast<std::underlying_type_t<T>>(value);
  } else if constexpr (std::is_pointer_v<T>) {
    // A pointer to bytes must not be followed as if it were a string.
    stream << static_cast<const void*>(value);
  } else {
    stream << value;
  }
}

template <typename A, typename B>
[[gnu::cold, gnu::noinline]] CheckMessage BuildCheckMessage(const A& a, const B& b,
                                                            const char* expression) {
  CheckMessageBuilder builder(expression);
  WriteCheckValue(builder.ForFirstValue(), a);
  WriteCheckValue(builder.ForSecondValue(), b);
  return builder.NewMessage();
}

// Integers meet in their common type, so a negative index is not below an unsigned size.
template <typename Other, typename T>
constexpr decltype(auto) ComparableWith(const T& value) {
  if constexpr (std::is_integral_v<T> && std::is_integral_v<Other>) {
    return static_cast<std::common_type_t<T, Other>>(value);
  } else {
    return value;
  }
}

template <typename A, typename B>
CheckMessage CheckEqImpl(const A& a, const B& b, const char* expression) {
  if (ComparableWith<B>(a) == ComparableWith<A>(b)) return nullptr;
  return BuildCheckMessage(a, b, expression);
}

template <typename A, typename B>
CheckMessage CheckLtImpl(const A& a, const B& b, const char* expression) {
  if (ComparableWith<B>(a) < ComparableWith<A>(b)) return nullptr;
  return BuildCheckMessage(a, b, expression);
}

// Logs "Check failed: " and the message as an ERROR.
[[gnu::cold]] void LogFailedCheck(const char* file, int line, const char* message) noexcept;

// True for a null message. Any other is logged as a failed check.
bool RequireNoMessage(const char* file, int line, CheckMessage message);

}  // namespace base_logging

// Loops, though they never repeat, so that an `else` after a check cannot attach itself to it.
#define CHECK(condition)                                                \
  for (bool holds = static_cast<bool>(condition); !holds; holds = true) \
  ::base_logging::FatalLogMessage(__FILE__, __LINE__, #condition)

#define BASE_CHECK_OP(function, a, b, expression)                               \
  while (const auto check_message = ::base_logging::function(a, b, expression)) \
  ::base_logging::FatalLogMessage(__FILE__, __LINE__, *check_message)

#define CHECK_EQ(a, b) BASE_CHECK_OP(CheckEqImpl, a, b, #a " == " #b)
#define CHECK_LT(a, b) BASE_CHECK_OP(CheckLtImpl, a, b, #a " < " #b)

#define REQUIRE(condition) \
  ((condition) ? true : (::base_logging::LogFailedCheck(__FILE__, __LINE__, #condition), false))

#define REQUIRE_EQ(a, b)                               \
  ::base_logging::RequireNoMessage(__FILE__, __LINE__, \
                                   ::base_logging::CheckEqImpl(a, b, #a " == " #b))
