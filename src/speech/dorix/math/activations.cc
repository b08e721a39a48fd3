#include "speech/dorix/math/activations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/arithmetic.h"
#include "speech/dorix/math/fixed_math.h"

namespace dorix {
namespace {

// How far q lies above the power of two below it, in steps of 2^shift.
struct PositionInOctave {
  int64_t q;
  int64_t operator()(int shift) const { return (q - (int64_t{1} << (BitLength(q) - 1))) >> shift; }
};

// The three curves take q in Q16 and give Q25, by one line or parabola for each octave of q.
// clang-format off

int64_t ExpOfNegative(int64_t q) {
  const PositionInOctave t{q};
  switch (BitLength(q)) {
    case 0 ... 3: return 33554432 - 512 * q;
    case 4:  return 33554430 + ((-2047 * q) >> 2);
    case 5:  return (67108859 + ((-16377 * q) >> 4)) >> 1;
    case 6:  return (134217698 + ((-32745 * q) >> 4)) >> 2;
    case 7:  return 33521680 + ((8376385 - 130881 * q) >> 8);
    case 8:  return 33488960 + ((16728193 - 130689 * q) >> 8);
    case 9:  return 33423616 + ((2134966529 - 8339713 * q) >> 14);
    case 10: return 33293309 + ((4145472 + ((-64773 * q) >> 3)) >> 4);
    case 11: return 33034219 + ((2048608 + ((-64019 * q) >> 5)) >> 2);
    case 12: return 33522677 + ((-500303 * q) >> 10);
    case 13: return 31521472 + ((1955639296 - 477451 * q) >> 10);
    case 14: return 29611682 + ((445374464 - 54367 * q) >> 7);
    case 15: return 26132218 + (((22581 * t(9)) >> 4) - 225799) * t(9);
    case 16: return 20351792 + (15640 * t(11) - 750737) * t(11);
    case 17: return 12343986 + (7620 * t(11) - 487683) * t(11);
    case 18: return 4541099 + (((7669 * t(11)) >> 3) - 122704) * t(11);
    case 19: return 614571 + ((2356 * t(13) - 150829) >> 2) * t(13);
    case 20: return 11256 - 11252 * t(18);
    default: return 0;
  }
}

int64_t SigmoidOfPositive(int64_t q) {
  const PositionInOctave t{q};
  switch (BitLength(q)) {
    case 0 ... 9: return 16777216 + 128 * q;
    case 10: return 16777220 + ((1048527 * q) >> 13);
    case 11: return 16777232 + ((1048431 * q) >> 13);
    case 12: return 16777345 + ((523989 * q) >> 12);
    case 13: return 17301333 + ((523095 * q - 2142597120) >> 12);
    case 14: return 17824429 + ((259771 * q - 2128044032) >> 11);
    case 15: return 18863513 + ((63211 * q - 1035649024) >> 9);
    case 16: return 20886269 + ((56937 * q - 1865711616) >> 9);
    case 17: return 24530255 + (107946 - 460 * t(10)) * t(10);
    case 18: return 29554646 + ((51408 + ((-3109 * t(8)) >> 6)) >> 2) * t(8);
    case 19: return 32951939 + (((18508 - 9 * t(8)) * t(8)) >> 4);
    case 20: return 33553021;
    default: return 33554432;
  }
}

int64_t SigmoidOfNegative(int64_t q) {
  const PositionInOctave t{q};
  switch (BitLength(q)) {
    case 0 ... 9: return 16777216 - 128 * q;
    case 10: return 16711680 + ((67105785 + ((-1048527 * q) >> 3)) >> 10);
    case 11: return 16777200 + ((-1048431 * q) >> 13);
    case 12: return 16777087 + ((-523989 * q) >> 12);
    case 13: return 16253099 + ((2141679616 - 523095 * q) >> 12);
    case 14: return 15730003 + ((2127126528 - 259771 * q) >> 11);
    case 15: return 14690919 + ((1035649024 - 63211 * q) >> 9);
    case 16: return 12668163 + ((1865711616 - 56937 * q) >> 9);
    case 17: return 9024177 + (460 * t(10) - 107946) * t(10);
    case 18: return 3999786 + (3109 * t(12) - 205634) * t(12);
    case 19: return 603517 + ((((578 * t(4) - 18952533) >> 7) * t(4) + 121) >> 11);
    case 20: return 11252 - 11248 * t(18);
    default: return 0;
  }
}

// clang-format on

int64_t ToQ16(int64_t magnitude, uint32_t input_scale) {
  return DivideOrZero(magnitude << 16, input_scale);
}

float Dequantize(int64_t value, uint16_t output_scale) {
  return static_cast<float>(value) / static_cast<float>(output_scale);
}

}  // namespace

void FixedSoftmax(const int32_t* logits, size_t n, uint32_t input_scale, uint16_t output_scale,
                  uint16_t* out_fixed, float* out_float) {
  if (n == 0) return;
  const int64_t highest = *std::max_element(logits, logits + n);
  const auto exponential = [&](size_t i) {
    return ExpOfNegative(ToQ16(highest - logits[i], input_scale));
  };
  int64_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += exponential(i);
  const int64_t norm = DivideOrZero(sum, output_scale);
  for (size_t i = 0; i < n; ++i) {
    const int64_t value = std::min<int64_t>(DivideOrZero(exponential(i), norm), output_scale - 1);
    out_fixed[i] = static_cast<uint16_t>(value);
    out_float[i] = Dequantize(value, output_scale);
  }
}

void FloatSoftmaxQuantized(const int32_t* logits, size_t n, int32_t input_scale,
                           uint16_t output_scale, uint16_t* out_fixed, float* out_float) {
  if (n == 0) return;
  for (size_t i = 0; i < n; ++i) {
    out_float[i] = static_cast<float>(logits[i]) / static_cast<float>(input_scale);
  }
  const float highest = *std::max_element(out_float, out_float + n);
  float sum = 0;
  for (size_t i = 0; i < n; ++i) {
    out_float[i] = std::exp(out_float[i] - highest);
    sum += out_float[i];
  }
  for (size_t i = 0; i < n; ++i) {
    out_float[i] /= sum;
    const int32_t value = SaturateToInt32(static_cast<float>(output_scale) * out_float[i]);
    out_fixed[i] = static_cast<uint16_t>(std::min(value, output_scale - 1));
  }
}

void FixedSigmoid(const int32_t* logits, size_t n, uint32_t input_scale, uint16_t output_scale,
                  uint16_t* out_fixed, float* out_float) {
  for (size_t i = 0; i < n; ++i) {
    const int64_t q = ToQ16(std::abs(int64_t{logits[i]}), input_scale);
    const int64_t sigmoid = logits[i] >= 0 ? SigmoidOfPositive(q) : SigmoidOfNegative(q);
    const int64_t value = std::min<int64_t>((sigmoid * output_scale) >> 25, INT16_MAX);
    out_fixed[i] = static_cast<uint16_t>(value);
    out_float[i] = Dequantize(value, output_scale);
  }
}

}  // namespace dorix
