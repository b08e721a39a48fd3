/*
 * Filters a stream that arrives in pieces. A shared driver first filters the samples held from
 * earlier calls joined with the start of the new input, then works on the input directly, and
 * keeps the tail for next time. The two stages differ in the filter they hand to that driver: one
 * moves two samples per output, the other one or two, steered by an accumulator that the state
 * carries between calls.
 */
#include "speech/dorix/decimation/cascade_stages.h"

#include "speech/dorix/decimation/fir.h"
#include "speech/dorix/memory/log.h"

namespace dorix {
namespace {

constexpr size_t kLength = 7;
constexpr int32_t kDivisor = 8192;
// The taps sum to 8191 against a divisor of 8192, so the gain is just under 1: a steady input of
// 1000 gives 8191000 / 8192, truncated to 999.
constexpr Fir<kLength> kFilter({-258, 0, 2325, 4057, 2325, 0, -258});

Progress HalfbandFilter7(InputSamples input, OutputSamples output) {
  return FilterEvery<2, kDivisor>(kFilter, input, output);
}

Progress RationalFilter7(InputSamples input, RationalDecimatorData data, uint32_t* accumulator,
                         OutputSamples output) {
  const size_t windows = WindowsIn(input.size, kLength, 1);
  if (windows == 0) return {};
  // Output m starts at (accumulator + m * (denominator + increment)) / denominator, which must be
  // below `windows`. For a ratio of 3/2, 4 windows and an accumulator of 0, that is (8 - 1) / 3 +
  // 1 = 3 outputs, starting at 0, 1 and 3.
  output = output.First(
      WindowsIn(windows * data.denominator - *accumulator, 1, data.denominator + data.increment));

  size_t position = 0;
  uint32_t remainder = *accumulator;
  // Moves the window as a side effect, so it depends on being called once per output, in order.
  // One subtraction is enough for a carry, as the increment is at most the denominator.
  const auto partial_sums = [&](size_t /*m*/) {
    const simd::Int32x4 sums = kFilter.PartialSums(input.data + position);
    remainder += data.increment;
    const bool carry = remainder >= data.denominator;
    remainder -= carry ? data.denominator : 0;
    position += carry ? 2 : 1;
    return sums;
  };
  WriteFiltered(output, partial_sums, DivideBy<kDivisor>(), kSymmetricFloor);
  *accumulator = remainder;
  return {position, output.size};
}

template <typename Filter>
Progress RunStage(Filter filter, InputSamples input, StageHistory* history, OutputSamples output) {
  const size_t held = history->count;
  const size_t taken = history->Append(input);
  const Progress head = filter(history->View(), output);
  // Past the held samples, windows lie wholly in the new input. With 6 held and 8 appended, the
  // halving filter fits 4 windows, consumes 8, and goes on from input sample 2.
  if (head.consumed >= held) {
    const size_t start = head.consumed - held;
    const Progress body = filter(input.From(start), output.From(head.produced));
    if (body.consumed > 0) {
      const size_t end = start + body.consumed;
      return {end + history->Assign(input.From(end)), head.produced + body.produced};
    }
  }
  // The direct pass consumed nothing, so the history stays in charge. Samples copied into it count
  // as consumed, even if no window has used them yet.
  history->Drop(head.consumed);
  return {taken, head.produced};
}

}  // namespace

Progress HalvingStageProcess(InputSamples input, HalvingStageState* state, OutputSamples output) {
  return RunStage(HalfbandFilter7, input, &state->history, output);
}

RationalDecimatorData* RationalDecimatorDataAlloc(const RationalDecimatorParams* params,
                                                  RationalDecimatorData* out, MemoryArena* arena) {
  RationalDecimatorData* const data = MemoryArenaNew(out, arena);
  if (data == nullptr) return nullptr;
  CHECK_TRUE(params->denominator > 0);
  // A ratio from 1 to 2 keeps the increment between 0 and the denominator; 3/2 gives an increment
  // of 1 over 2.
  CHECK_TRUE(params->numerator >= params->denominator);
  CHECK_TRUE(params->numerator <= 2 * params->denominator);
  data->denominator = params->denominator;
  data->increment = params->numerator - params->denominator;
  return data;
}

Progress RationalStageProcess(InputSamples input, const RationalDecimatorData& data,
                              RationalStageState* state, OutputSamples output) {
  const auto filter = [&](InputSamples samples, OutputSamples room) {
    return RationalFilter7(samples, data, &state->accumulator, room);
  };
  return RunStage(filter, input, &state->history, output);
}

}  // namespace dorix
