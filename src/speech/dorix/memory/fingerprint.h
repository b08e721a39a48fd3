// The fingerprint with which a model file ends: the MD5 of everything before it, as text.

#pragma once

#include <cstddef>
#include <cstdint>

namespace dorix {

// 22 characters and a NUL.
inline constexpr size_t kFingerprintSize = 23;

// The fingerprint of all but the last kFingerprintSize bytes. False, with `out` untouched, when
// there are fewer than that.
bool ComputeDataFingerprint(const uint8_t* data, size_t size, char out[kFingerprintSize]);

// Base64url (RFC 4648, section 5) without padding, NUL-terminated. Returns the number of characters
// before the NUL, or -1 when `dst` is too small.
int WebSafeBase64Encode(const uint8_t* src, size_t length, char* dst, size_t dst_size);

}  // namespace dorix
