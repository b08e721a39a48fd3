// Owners for the hotword detector's handles, and the loop that feeds a recording to a recognizer.

#pragma once

#include <algorithm>
#include <memory>

#include "speech/dorix/hotword/hotword.h"
#include "support/files.h"

namespace test {

struct HotwordFree {
  void operator()(dorix::HotwordDataHandle* data) const { dorix::HotwordDataFree(data); }
  void operator()(dorix::HotwordStateHandle* state) const { dorix::HotwordStateFree(state); }
};

using HotwordModel = std::unique_ptr<dorix::HotwordDataHandle, HotwordFree>;
using Recognizer = std::unique_ptr<dorix::HotwordStateHandle, HotwordFree>;

// For 16 kHz audio. `file` must outlive the model.
inline HotwordModel LoadHotwordModel(const Bytes& file, void* context = nullptr,
                                     dorix::HotwordEventCallback callback = nullptr) {
  return HotwordModel(dorix::HotwordDataCreate(file.data(), file.size(), 16000, context, callback));
}

inline Recognizer NewRecognizer(const HotwordModel& model, int32_t num_speakers) {
  return Recognizer(dorix::HotwordStateCreate(model.get(), num_speakers));
}

// Offers `audio`, `call_size` samples at a time. After each detection it calls `on_detection` with
// the result and the samples consumed so far.
template <typename OnDetection>
void Listen(const Recognizer& recognizer, const Samples& audio, size_t call_size,
            OnDetection on_detection) {
  for (size_t position = 0; position < audio.size();) {
    size_t consumed = 0;
    dorix::HotwordProcessResult result;
    dorix::HotwordProcess(recognizer.get(), audio.data() + position,
                          std::min(call_size, audio.size() - position), &consumed, &result);
    position += consumed;
    if (result.hotword_detected) on_detection(result, position);
  }
}

}  // namespace test
