/*
 * Hashes what precedes the trailing fingerprint and turns the digest into text that fits the
 * fingerprint's size exactly.
 */
#include "speech/dorix/memory/fingerprint.h"

#include "speech/dorix/memory/md5.h"

namespace dorix {

bool ComputeDataFingerprint(const uint8_t* data, size_t size, char out[kFingerprintSize]) {
  if (size < kFingerprintSize) return false;
  uint8_t digest[kMd5DigestSize];
  Md5Hash(data, size - kFingerprintSize, digest);
  return WebSafeBase64Encode(digest, sizeof(digest), out, kFingerprintSize) == kFingerprintSize - 1;
}

int WebSafeBase64Encode(const uint8_t* src, size_t length, char* dst, size_t dst_size) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  constexpr size_t kBitsPerCharacter = 6;

  // Rounds up, so the 128 bits of a digest take 22 characters. The test below also keeps a place
  // for the NUL.
  const size_t characters = (length * 8 + kBitsPerCharacter - 1) / kBitsPerCharacter;
  if (characters >= dst_size) return -1;
  for (size_t i = 0; i < characters; ++i) {
    const size_t byte = i * kBitsPerCharacter / 8;
    const size_t bits_before = i * kBitsPerCharacter % 8;
    // Six bits can straddle two bytes, so both are joined, with zeros past the end. Character 1
    // has 6 bits before it in byte 0 and is shifted down by 4.
    const unsigned two_bytes = src[byte] * 256U + (byte + 1 < length ? src[byte + 1] : 0U);
    dst[i] = kAlphabet[(two_bytes >> (16 - kBitsPerCharacter - bits_before)) % 64];
  }
  dst[characters] = '\0';
  return static_cast<int>(characters);
}

}  // namespace dorix
