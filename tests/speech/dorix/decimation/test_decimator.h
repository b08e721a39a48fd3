// A decimator driven the way the natives drive it, for the tests, the fuzz target and the
// benchmark.

#pragma once

#include <algorithm>
#include <vector>

#include "speech/dorix/decimation/decimator.h"
#include "support/files.h"

namespace test {

class Decimator {
 public:
  Decimator(int input_rate, int output_rate, uint32_t ideal_buffer_size) {
    DecimatorParamsInit(input_rate, output_rate, 4, &params_);
    data_ = DecimatorDataAlloc(&params_, nullptr, &arena_);
    if (data_ != nullptr) state_ = DecimatorStateAlloc(data_, ideal_buffer_size, nullptr, &arena_);
  }

  bool ok() const { return state_ != nullptr; }
  const dorix::DecimatorParams& params() const { return params_; }
  const dorix::DecimatorData* data() const { return data_; }

  dorix::Progress Call(dorix::InputSamples input, dorix::OutputSamples output) {
    dorix::Progress progress;
    DecimatorProcess(input.data, input.size, data_, state_, &progress.consumed, output.data,
                     output.size, &progress.produced);
    return progress;
  }

  // Calls until nothing moves.
  dorix::Progress Turn(dorix::InputSamples input, dorix::OutputSamples output) {
    for (dorix::Progress total;;) {
      const auto [consumed, produced] =
          Call(input.From(total.consumed), output.From(total.produced));
      if (consumed == 0 && produced == 0) return total;
      total = {total.consumed + consumed, total.produced + produced};
    }
  }

  // Goes through `turns`, each {samples offered, room}, until a whole round moves nothing. Every
  // turn has buffers of exactly its size, for the address sanitizer.
  Samples Run(const Samples& stream, const std::vector<std::vector<int>>& turns) {
    Samples result;
    auto next = stream.begin();
    for (bool moved = true; moved;) {
      moved = false;
      for (const std::vector<int>& turn : turns) {
        const Samples input(next, next + std::min<ptrdiff_t>(turn.at(0), stream.end() - next));
        Samples output(turn.at(1));
        const auto [consumed, produced] =
            Turn({input.data(), input.size()}, {output.data(), output.size()});
        next += consumed;
        result.insert(result.end(), output.begin(), output.begin() + produced);
        moved |= consumed > 0 || produced > 0;
      }
    }
    return result;
  }

 private:
  dorix::MemoryArena arena_;
  dorix::DecimatorParams params_;
  dorix::DecimatorData* data_ = nullptr;
  dorix::DecimatorState* state_ = nullptr;
};

}  // namespace test
