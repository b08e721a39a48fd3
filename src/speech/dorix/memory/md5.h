// MD5 (RFC 1321). It serves to notice a damaged model file, not to resist an attacker.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace dorix {

inline constexpr size_t kMd5DigestSize = 16;
inline constexpr size_t kMd5BlockSize = 64;

struct Md5Context {
  uint64_t count;                          // Bytes hashed so far.
  std::array<uint8_t, kMd5BlockSize> buf;  // The pending block; the digest after Md5Final.
  std::array<uint32_t, 4> state;
};

void Md5Init(Md5Context* context);
void Md5Update(Md5Context* context, const uint8_t* data, size_t length);
// Returns the digest, which lies in the context.
const uint8_t* Md5Final(Md5Context* context);

void Md5Hash(const uint8_t* data, size_t length, uint8_t digest[kMd5DigestSize]);

}  // namespace dorix
