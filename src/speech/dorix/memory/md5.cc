#include "speech/dorix/memory/md5.h"

#include <algorithm>
#include <cstring>

namespace dorix {
namespace {

// floor(2^32 x |sin(step + 1)|)
constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr uint32_t kRotations[4][4] = {
    {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Step i of round r takes word (kFirstWord[r] + i x kWordStride[r]) mod 16 of the block.
constexpr size_t kFirstWord[4] = {0, 1, 5, 0};
constexpr size_t kWordStride[4] = {1, 5, 3, 7};

// Written so that b, the result of the step before, is needed as late as possible.
uint32_t Mix(size_t round, uint32_t b, uint32_t c, uint32_t d) {
  switch (round) {
    case 0:
      return d ^ (b & (c ^ d));
    case 1:
      return (c & ~d) + (b & d);
    case 2:
      return b ^ (c ^ d);
    default:
      return c ^ (b | ~d);
  }
}

void HashBlock(const uint8_t* block, std::array<uint32_t, 4>& state) {
  uint32_t words[16];
  std::memcpy(words, block, sizeof(words));
  auto [a, b, c, d] = state;
  // Unrolled, the tables become constants. Hashing is most of the time that a model takes to load.
#pragma GCC unroll 64
  for (size_t step = 0; step < 64; ++step) {
    const size_t round = step / 16;
    const uint32_t word = words[(kFirstWord[round] + step * kWordStride[round]) % 16];
    const uint32_t sum = a + kSines[step] + word + Mix(round, b, c, d);
    const uint32_t rotation = kRotations[round][step % 4];
    a = d;
    d = c;
    c = b;
    b += (sum << rotation) | (sum >> (32 - rotation));
  }
  state = {state[0] + a, state[1] + b, state[2] + c, state[3] + d};
}

}  // namespace

void Md5Init(Md5Context* context) {
  *context = {0, {}, {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}};
}

void Md5Update(Md5Context* context, const uint8_t* data, size_t length) {
  while (length > 0) {
    const size_t pending = context->count % kMd5BlockSize;
    const size_t taken = std::min(length, kMd5BlockSize - pending);
    if (taken == kMd5BlockSize) {
      HashBlock(data, context->state);
    } else {
      std::memcpy(&context->buf[pending], data, taken);
      if (pending + taken == kMd5BlockSize) HashBlock(context->buf.data(), context->state);
    }
    context->count += taken;
    data += taken;
    length -= taken;
  }
}

const uint8_t* Md5Final(Md5Context* context) {
  uint8_t bit_count[sizeof(uint64_t)];
  const uint64_t bits = context->count * 8;
  std::memcpy(bit_count, &bits, sizeof(bits));

  // One byte at least, and as many as make the bit count end a block.
  static constexpr uint8_t kPadding[kMd5BlockSize] = {0x80};
  Md5Update(context, kPadding, kMd5BlockSize - (context->count + sizeof(bits)) % kMd5BlockSize);
  Md5Update(context, bit_count, sizeof(bit_count));
  std::memcpy(context->buf.data(), context->state.data(), kMd5DigestSize);
  return context->buf.data();
}

void Md5Hash(const uint8_t* data, size_t length, uint8_t digest[kMd5DigestSize]) {
  Md5Context context;
  Md5Init(&context);
  Md5Update(&context, data, length);
  std::memcpy(digest, Md5Final(&context), kMd5DigestSize);
}

}  // namespace dorix
