// The record behind a VelnorEndpointerData. Endpointers borrow its data, which never changes.

#pragma once

#include "speech/dorix/api/jni_arrays.h"
#include "speech/dorix/api/jni_records.h"
#include "speech/dorix/endpointer/endpointer.h"

namespace dorix {

struct NativeEndpointerData {
  static constexpr ClosedError kClosed{JniThrowNullPointerException,
                                       "VelnorEndpointerData is not valid"};

  ModelBytes aligned_bytes;  // Before `data`, which points into it and so must be freed first.
  Owned<EndpointerDataHandle, EndpointerDataFree> data;
};

}  // namespace dorix
