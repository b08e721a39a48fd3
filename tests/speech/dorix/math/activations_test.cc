/*
 * Holds the fixed-point softmax and sigmoid and the float softmax to the exact curves and to the
 * edges of their input. Each check goes through Apply, which hands the activation an integer and a
 * float output array and returns the integers. There 32768 stands for a probability of 1 unless a
 * test passes another output scale.
 */
#include "speech/dorix/math/activations.h"

#include <gmock/gmock.h>

#include <cmath>
#include <vector>

namespace dorix {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

template <typename Activation>
std::vector<uint16_t> Apply(Activation activation, const std::vector<int32_t>& logits,
                            int32_t input_scale, uint16_t output_scale = 32768) {
  std::vector<uint16_t> fixed(logits.size());
  std::vector<float> floats(logits.size());
  activation(logits.data(), logits.size(), input_scale, output_scale, fixed.data(), floats.data());
  return fixed;
}

TEST(Activations, FollowTheExactCurvesThroughEveryOctave) {
  // The step is 1 up to 63 and then about 1/64 of q, so high octaves are sampled as densely as low
  // ones without walking four million values.
  for (int32_t q = 0; q < 1 << 22; q += 1 + q / 64) {
    SCOPED_TRACE(q);
    // With an input scale of 65536, q is a logit of q / 65536. A softmax over {q, 0} equals the
    // sigmoid of q, so one exact value serves all three functions.
    const double exact = 32768 / (1 + std::exp(-q / 65536.0));
    const double tolerance = q < 1 << 14 ? 12 : 330;
    const std::vector<uint16_t> sigmoid = Apply(FixedSigmoid, {q, -q}, 65536);
    ASSERT_NEAR(sigmoid[0], exact, tolerance);
    ASSERT_NEAR(sigmoid[1], 32768 - exact, tolerance);
    // From a difference of 1 on, the exponential is good to 15%, which is 3% of a probability.
    ASSERT_NEAR(Apply(FixedSoftmax, {q, 0}, 65536)[0], exact, q < 1 << 16 ? tolerance * 2 : 983);
    ASSERT_NEAR(Apply(FloatSoftmaxQuantized, {q, 0}, 65536)[0], exact, 1.01);
  }
}

TEST(Activations, ExtremeLogitsSaturateBelowOne) {
  const std::vector<int32_t> logits = {INT32_MAX, INT32_MIN, 0};
  EXPECT_THAT(Apply(FixedSoftmax, logits, 1), ElementsAre(32767, 0, 0));
  // The top result stays one below the output scale, so a scale of 1000 gives 999.
  EXPECT_THAT(Apply(FixedSoftmax, logits, 1, 1000), ElementsAre(999, 0, 0));
  EXPECT_THAT(Apply(FloatSoftmaxQuantized, logits, 1), ElementsAre(32767, 0, 0));
  EXPECT_THAT(Apply(FixedSigmoid, logits, 1), ElementsAre(32767, 0, 16384));
}

TEST(Activations, AScaleOfZeroIsDefined) {
  EXPECT_THAT(Apply(FixedSoftmax, {5, -5}, 0), Each(16384));
  EXPECT_THAT(Apply(FixedSigmoid, {5, -5}, 0), Each(16384));
  EXPECT_THAT(Apply(FloatSoftmaxQuantized, {5, -5}, 0), Each(0));
}

TEST(Activations, FixedSoftmaxSumsBeyond32Bits) {
  // 256 equal logits share 32768, which is 128 each.
  EXPECT_THAT(Apply(FixedSoftmax, std::vector<int32_t>(256, 7), 100), Each(128));
}

}  // namespace
}  // namespace dorix
