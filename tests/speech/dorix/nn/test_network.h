#pragma once

#include <optional>
#include <utility>

#include "base/arithmetic.h"
#include "speech/dorix/nn/nn_forward.h"
#include "support/files.h"

namespace test {

// A small network's record, model and state. Each of the last two is null if it was refused.
class SmallNetwork {
 public:
  explicit SmallNetwork(Bytes file, uint32_t stacker_step = 1, int32_t window_frames = 1)
      : file_(std::move(file)) {
    dorix::ByteBuffer cursor = dorix::ByteBufferForReading(file_.data(), file_.size());
    bool ok = false;
    const auto* config = dorix::NnModelConfigRead(&cursor, nullptr, &ok, &model_arena_);
    model_ = dorix::NnModelAlloc(stacker_step, config, nullptr, &model_arena_);
    if (model_ == nullptr) return;
    dorix::InputWindow window;
    window.left_context = window_frames - 1;
    state_ = dorix::NnStateAlloc(&window, model_, &state_arena_);
  }

  dorix::NnModel* model() const { return model_; }
  dorix::NnState* state() const { return state_; }

  // Zeros complete the input. Nothing is returned while the network waits for more.
  std::optional<Samples> Forward(Samples input) {
    input.resize(RoundUp(dorix::NnModelInputBufferSize(model_), dorix::kNnInputGroupSize));
    const int16_t* outputs = dorix::NnForward(input.data(), model_, state_);
    if (outputs == nullptr) return std::nullopt;
    return Samples(outputs, outputs + dorix::NnModelOutputSize(model_));
  }

 private:
  Bytes file_;
  dorix::MemoryArena model_arena_;
  dorix::MemoryArena state_arena_;
  dorix::NnModel* model_ = nullptr;
  dorix::NnState* state_ = nullptr;
};

}  // namespace test
