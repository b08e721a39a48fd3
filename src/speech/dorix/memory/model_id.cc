/*
 * Compares the fingerprint at the end of a model id with one computed from the file's bytes, and
 * gives the id as text.
 */
#include "speech/dorix/memory/model_id.h"

#include <cstring>

#include "speech/dorix/memory/fingerprint.h"

namespace dorix {

bool CheckModelId(const ModelIdTrailer& trailer, const uint8_t* file, size_t file_size,
                  ShortModelId short_id) {
  if (trailer.model_id_length == 0) return true;
  if (trailer.model_id_length < kFingerprintSize) return short_id == ShortModelId::kUnchecked;
  const char* stored = trailer.model_id + trailer.model_id_length - kFingerprintSize;
  char computed[kFingerprintSize];
  return ComputeDataFingerprint(file, file_size, computed) &&
         std::memcmp(stored, computed, kFingerprintSize) == 0;
}

std::string_view ModelIdText(const ModelIdTrailer& trailer) {
  const std::string_view stored(trailer.model_id, trailer.model_id_length);
  // Without a NUL, find returns npos and substr keeps the whole id.
  return stored.substr(0, stored.find('\0'));
}

}  // namespace dorix
