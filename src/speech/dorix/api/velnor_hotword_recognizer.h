// The record behind a VelnorHotwordRecognizer.

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "speech/dorix/api/hotword_result_objects.h"
#include "speech/dorix/api/jni_records.h"
#include "speech/dorix/hotword/hotword.h"

namespace dorix {

struct NativeHotwordRecognizer {
  static constexpr ClosedError kClosed{JniThrowIllegalStateException,
                                       "VelnorHotwordRecognizer has been closed"};

  const HotwordDataHandle* data = nullptr;  // Borrowed from the data object's record.
  Owned<HotwordStateHandle, HotwordStateFree> state;
  HotwordResultObjects results;

  int32_t num_channels = 1;
  int32_t channel_to_use = 0;

  // With several channels, room for one step of the chosen one.
  std::unique_ptr<int16_t[]> channel_buffer;
  size_t channel_buffer_capacity = 0;
};

}  // namespace dorix
