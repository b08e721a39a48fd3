// The record behind a VelnorHotwordData. Recognizers borrow its data, which never changes.

#pragma once

#include <cstdint>

#include "speech/dorix/api/jni_arrays.h"
#include "speech/dorix/api/jni_records.h"
#include "speech/dorix/hotword/hotword.h"

namespace dorix {

struct NativeHotwordData {
  static constexpr ClosedError kClosed{JniThrowNullPointerException,
                                       "VelnorHotwordData is not valid"};

  ModelBytes aligned_bytes;  // Before `data`, which points into it and so must be freed first.
  Owned<HotwordDataHandle, HotwordDataFree> data;

  // The audio has this many interleaved channels, and recognizers listen to one of them.
  int32_t num_channels = 1;
  int32_t channel_to_use = 0;
};

}  // namespace dorix
