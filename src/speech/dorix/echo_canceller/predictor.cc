// The normal equations have a Hermitian Toeplitz matrix, whose first column is the reference's
// auto-correlation `a`; their right side is the cross-correlation `x`.

#include "speech/dorix/echo_canceller/predictor.h"

#include <numeric>

#include "base/arithmetic.h"
#include "speech/dorix/math/normalize_block.h"

namespace dorix {
namespace {

// The four different entries of the adjugate of three equations.
enum AdjugateEntry { kCorner, kBesideDiagonal, kFarCorner, kCentre, kAdjugateEntries };

template <typename T>
using Adjugate = std::array<Complex<T>, kAdjugateEntries>;

// With a = {2, 1, 0} the corner is 3, the entry beside the diagonal -2, the far corner 1 and the
// centre 4. Corner and centre are real, so their imaginary parts stay 0.
template <typename T>
Adjugate<T> PredictorAdjugate(const Taps<T>& a) {
  const T a0 = a[0].real;
  const T a0_squared = Multiply(a0, a0);
  Adjugate<T> adjugate{};
  adjugate[kCorner].real = Subtract(a0_squared, Norm(a[1]));
  adjugate[kBesideDiagonal] = a[2] * Conjugate(a[1]) - a[1] * a0;
  adjugate[kFarCorner] = a[1] * a[1] - a[2] * a0;
  adjugate[kCentre].real = Subtract(a0_squared, Norm(a[2]));
  return adjugate;
}

// The conjugated weights, times the determinant.
template <typename T>
Taps<T> ApplyAdjugate(const Adjugate<T>& adjugate, const Taps<T>& x) {
  const Complex<T> x0 = Conjugate(x[0]);
  const Complex<T> x1 = Conjugate(x[1]);
  const Complex<T> x2 = Conjugate(x[2]);
  const Complex<T> beside = adjugate[kBesideDiagonal];
  // Lays out nine entries from the four: those below the diagonal are conjugates, and the last row
  // mirrors the first. With the adjugate of {2, 1, 0} and x = {4, 0, 0} this gives {12, -8, 4}.
  // The determinant is 4, so the weights are {3, -2, 1}.
  return {
      x0 * adjugate[kCorner].real + x1 * beside + x2 * adjugate[kFarCorner],
      x0 * Conjugate(beside) + x1 * adjugate[kCentre].real + x2 * beside,
      x0 * Conjugate(adjugate[kFarCorner]) + x1 * Conjugate(beside) + x2 * adjugate[kCorner].real};
}

Predictor<float> Divide(Taps<float> numerators, float determinant) {
  // Silence leaves the equations singular.
  const float divisor = determinant == 0 ? 0.000001f : determinant;
  // In silence the numerators are 0 as well, so the weights come out as 0 and not as NaN.
  for (Complex<float>& numerator : numerators) numerator = numerator / divisor;
  return {numerators};
}

// Complex mantissas with one exponent.
template <typename T, size_t kSize = kMaxPredictorOrder>
struct Block {
  std::array<Complex<T>, kSize> values;
  int exponent;
};

// The same values with mantissas of `target_bits`, in words that have room for their products.
template <typename T, size_t kSize>
Block<int64_t, kSize> Reduced(const Block<T, kSize>& block, uint32_t target_bits) {
  // Real and imaginary parts go into one array so that a single shift suits them all. That shift
  // is added to the exponent, so the block changes by no more than the low bits it loses.
  T parts[2 * kSize];
  for (size_t i = 0; i < kSize; ++i) {
    parts[2 * i] = block.values[i].real;
    parts[2 * i + 1] = block.values[i].imag;
  }
  Block<int64_t, kSize> reduced;
  reduced.exponent = block.exponent + NormalizeBlock(parts, 2 * kSize, target_bits);
  for (size_t i = 0; i < kSize; ++i) reduced.values[i] = {parts[2 * i], parts[2 * i + 1]};
  return reduced;
}

// The exponent of a correlation wraps in 8 bits.
Block<int64_t> Operand(const Block<int32_t>& correlations, uint32_t target_bits) {
  const Block<int64_t> reduced = Reduced(correlations, target_bits);
  return {reduced.values, static_cast<int8_t>(reduced.exponent)};
}

// Gives one of the correlations the same exponent at all lags, never a negative one. Returns the
// lags that the equations use.
Block<int32_t> CrossCorrelationAlignExponents(CorrelationLag<int32_t>* lags, int32_t num_lags,
                                              CorrelationFixed CorrelationLag<int32_t>::*which) {
  Block<int32_t> block{};
  for (int32_t j = 0; j < num_lags; ++j) {
    block.exponent = std::max(block.exponent, (lags[j].*which).exponent);
  }
  for (int32_t j = 0; j < num_lags; ++j) {
    CorrelationFixed& value = lags[j].*which;
    // The largest exponent wins, so mantissas shift right or stay: 80 with exponent 2 becomes 10
    // with exponent 5, both worth 320. The result is stored back, so the bits shifted out are gone
    // from the running correlations too.
    value = {value.mantissa >> (block.exponent - value.exponent), block.exponent};
  }
  // Reads three lags whatever `num_lags` is. SubbandEraserDataAlloc refuses a solvable order that
  // has fewer.
  for (int j = 0; j < kMaxPredictorOrder; ++j) block.values[j] = (lags[j].*which).mantissa;
  return block;
}

Block<int64_t, kAdjugateEntries> PredictorAdjugateFixed(const Block<int32_t>& auto_correlations) {
  const auto [a, exponent] = Operand(auto_correlations, 31);
  // Each entry is made of products of two correlations, so the exponent doubles.
  return {PredictorAdjugate(a), 2 * exponent};
}

struct Determinant {
  int64_t mantissa;  // Within 32 bits, and not 0.
  int exponent;
};

Determinant PredictorDeterminantFixed(const Block<int32_t>& auto_correlations) {
  // A term has three factors of 20 bits and at most a 4 in front, which makes 62 bits.
  const auto [a, exponent] = Operand(auto_correlations, 20);
  const auto term = [](int64_t factor, int64_t x, int64_t y, int64_t z) {
    return WrappingMul(factor * x, y * z);
  };
  const int64_t a0 = a[0].real;
  // The determinant of PredictorSolveFloat, multiplied out. The first three terms are twice the
  // real part of a[2] times the conjugate of a[1] squared.
  int64_t terms[] = {
      term(2, a[2].real, a[1].real, a[1].real), term(-2, a[2].real, a[1].imag, a[1].imag),
      term(4, a[2].imag, a[1].real, a[1].imag), term(1, a0, a0, a0),
      term(-2, a0, a[1].real, a[1].real),       term(-2, a0, a[1].imag, a[1].imag),
      term(-1, a0, a[2].real, a[2].real),       term(-1, a0, a[2].imag, a[2].imag)};
  // Eight terms of 28 bits add up within 31, which the 32-bit sum can hold.
  const int32_t shift = NormalizeBlockInt64(terms, std::size(terms), 28);
  const auto sum = std::accumulate(std::begin(terms), std::end(terms), 0, WrappingAdd<int32_t>);
  // PredictorSolveFixed divides by this mantissa, so 0 is replaced by 1.
  return {sum != 0 ? sum : 1, 3 * exponent + shift};
}

}  // namespace

Predictor<float> PredictorSolveFloat(const CorrelationLag<float>* lags, int order) {
  Taps<float> a{};
  Taps<float> x{};
  for (int j = 0; j < order; ++j) {
    a[j] = lags[j].auto_correlation;
    x[j] = lags[j].cross_correlation;
  }
  const float a0 = a[0].real;
  // Weights that a list leaves out are 0, so the shorter orders still fill all three taps. For
  // order 1, x[0] = 6 and a0 = 2 give 12 / 4 = 3.
  if (order == 1) return Divide({Conjugate(x[0]) * a0}, Norm(a[0]));
  if (order == 2) {
    return Divide({Conjugate(x[0]) * a0 - a[1] * Conjugate(x[1]),
                   Conjugate(x[1]) * a0 - Conjugate(a[1]) * Conjugate(x[0])},
                  a0 * a0 - Norm(a[1]));
  }
  const float determinant =
      a0 * (a0 * a0 - 2 * Norm(a[1]) - Norm(a[2])) + 2 * (a[2] * Conjugate(a[1] * a[1])).real;
  return Divide(ApplyAdjugate(PredictorAdjugate(a), x), determinant);
}

Predictor<int32_t> PredictorSolveFixed(CorrelationLag<int32_t>* lags, int32_t num_lags) {
  using Lag = CorrelationLag<int32_t>;
  const Block<int32_t> cross =
      CrossCorrelationAlignExponents(lags, num_lags, &Lag::cross_correlation);
  const Block<int32_t> autos =
      CrossCorrelationAlignExponents(lags, num_lags, &Lag::auto_correlation);

  // Each width is the most that lets the next product fit in 64 bits.
  const Block<int64_t> x = Operand(cross, 25);
  // 35 bits here and 25 in `x` make products of 60, and each part of a weight sums five of them,
  // which stays below 63 bits.
  const auto adjugate = Reduced(PredictorAdjugateFixed(autos), 35);
  const Block<int64_t> weights = Reduced(
      Block<int64_t>{ApplyAdjugate(adjugate.values, x.values), adjugate.exponent + x.exponent}, 54);

  const Determinant determinant = PredictorDeterminantFixed(autos);
  // Nine bits more than the determinant has put the size of the reciprocal between 512 and 1024,
  // however large the determinant is: 1000 has 10 bits, so 2^19 / 1000 gives 524.
  const int reciprocal_bits = BitLength(Magnitude(determinant.mantissa)) + 9;
  const int64_t reciprocal = (int64_t{1} << reciprocal_bits) / determinant.mantissa;
  Predictor<int32_t> predictor;
  for (int tap = 0; tap < kMaxPredictorOrder; ++tap) {
    predictor.coefficients[tap] = weights.values[tap] * reciprocal;
    predictor.bit_lengths[tap] = BitLength(MagnitudeBits(predictor.coefficients[tap]));
  }
  // Division subtracts the determinant's exponent, and the scale of the reciprocal comes off as
  // well: exponents of 30 and 20 with 19 reciprocal bits give -9.
  predictor.shift = static_cast<int16_t>(weights.exponent - determinant.exponent - reciprocal_bits);
  return predictor;
}

}  // namespace dorix
