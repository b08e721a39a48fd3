#include "speech/dorix/api/jni_strings.h"

#include <cstdint>
#include <string>

namespace dorix {
namespace {

constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kLastCodePoint = 0x10FFFF;

struct Character {
  char32_t code;
  size_t size;
};

constexpr Character kReplacement{0xFFFD, 1};

// The first character of a text that is not empty. Surrogates and the two-byte NUL pass, as
// modified UTF-8 has them.
Character Decode(std::string_view text) {
  const auto lead = static_cast<uint8_t>(text[0]);
  if (lead < 0x80) return {lead, 1};
  const size_t size = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (lead < 0xC0 || lead >= 0xF8 || size > text.size()) return kReplacement;

  char32_t code = lead & (0x7F >> size);
  for (const char byte : text.substr(1, size - 1)) {
    if ((byte & 0xC0) != 0x80) return kReplacement;
    code = code << 6 | (byte & 0x3F);
  }
  constexpr char32_t kFirstOfSize[] = {0, 0, 0x80, 0x800, kFirstSupplementary};
  const bool shortest_form = code >= kFirstOfSize[size] || (size == 2 && code == 0);
  return shortest_form && code <= kLastCodePoint ? Character{code, size} : kReplacement;
}

// Appends one UTF-16 code unit.
void AppendUnit(char32_t unit, std::string* out) {
  const auto append = [out](char32_t byte) { out->push_back(static_cast<char>(byte)); };
  if (unit != 0 && unit < 0x80) return append(unit);
  if (unit < 0x800) {
    append(0xC0 | unit >> 6);
  } else {
    append(0xE0 | unit >> 12);
    append(0x80 | (unit >> 6 & 0x3F));
  }
  append(0x80 | (unit & 0x3F));
}

// NewStringUTF takes nothing else, and Android ends the process when it is given anything else.
std::string ToModifiedUtf8(std::string_view text) {
  std::string out;
  while (!text.empty() && text[0] != '\0') {
    const auto [code, size] = Decode(text);
    text.remove_prefix(size);
    if (code < kFirstSupplementary) {
      AppendUnit(code, &out);
    } else {
      AppendUnit(0xD800 | (code - kFirstSupplementary) >> 10, &out);
      AppendUnit(0xDC00 | (code & 0x3FF), &out);
    }
  }
  return out;
}

}  // namespace

jstring JniNewString(JNIEnv* env, std::string_view text) {
  return env->NewStringUTF(ToModifiedUtf8(text).c_str());
}

}  // namespace dorix
