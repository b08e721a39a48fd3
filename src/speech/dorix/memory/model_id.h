// The id with which a hotword or endpointer model file may end, and the check of its fingerprint.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dorix {

inline constexpr uint8_t kModelIdLengthFieldId = 254;
inline constexpr uint8_t kModelIdFieldId = 255;

// The base of every root record. Null and 0 for a file without an id.
struct ModelIdTrailer {
  const char* model_id = nullptr;  // Points into the file, and need not hold a NUL.
  uint16_t model_id_length = 0;
};

// What becomes of a file whose id is too short to hold a fingerprint.
enum class ShortModelId : uint8_t { kRefused, kUnchecked };

// Whether the file from which `trailer` was read may be used: it has no id, or its id ends in the
// file's fingerprint.
bool CheckModelId(const ModelIdTrailer& trailer, const uint8_t* file, size_t file_size,
                  ShortModelId short_id);

// The id up to its first NUL or its end. Its data() is null for a file without an id.
std::string_view ModelIdText(const ModelIdTrailer& trailer);

}  // namespace dorix
