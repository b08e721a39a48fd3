// A model with one endpointer on it, for tests, the fuzz target and the benchmark.

#pragma once

#include <algorithm>
#include <memory>

#include "speech/dorix/endpointer/endpointer.h"
#include "support/files.h"

namespace test {

class Endpointer {
 public:
  // The model's bytes must outlive this.
  explicit Endpointer(const Bytes& model, uint32_t sample_rate = 16000)
      : data_(dorix::EndpointerDataCreate(model.data(), model.size(), sample_rate),
              dorix::EndpointerDataFree),
        state_(data_ != nullptr ? dorix::EndpointerStateCreate(data_.get()) : nullptr,
               dorix::EndpointerStateFree) {}

  bool ok() const { return state_ != nullptr; }
  const dorix::EndpointerDataHandle* data() const { return data_.get(); }
  dorix::EndpointerStateHandle* state() const { return state_.get(); }

  // Offers the samples in blocks, and calls `on_result` with the samples taken so far and the
  // result of each scored frame.
  template <typename OnResult>
  void Feed(const int16_t* samples, size_t count, size_t block, OnResult on_result) {
    for (size_t taken = 0; taken < count;) {
      const size_t offered = std::min(block - taken % block, count - taken);
      size_t consumed = 0;
      dorix::EndpointerResult result;
      const bool scored = EndpointerProcess(state(), samples + taken, offered, &consumed, &result);
      // As in Java, where a call that scores nothing does not say what it took.
      taken += scored ? consumed : offered;
      if (scored) on_result(taken, result);
    }
  }

 private:
  template <typename Handle>
  using Owned = std::unique_ptr<Handle, void (*)(Handle*)>;

  Owned<dorix::EndpointerDataHandle> data_;
  Owned<dorix::EndpointerStateHandle> state_;
};

}  // namespace test
