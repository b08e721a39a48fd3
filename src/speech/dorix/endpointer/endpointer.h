// The endpointer as its callers see it: load a model, make endpointers from it, and feed each its
// audio to learn where speech starts and stops.
//
// A data handle is only read, so endpointers on different threads may share it. Each endpointer is
// used by one thread at a time.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dorix {

struct EndpointerDataHandle;
struct EndpointerStateHandle;

enum EndpointerEvent : int32_t {
  kEndpointerEventNoSpeech = 0,
  kEndpointerEventSpeech = 1,
};

// The latest run of frames with one label.
struct EndpointerResult {
  int64_t event_timestamp_ms = 0;  // Its start, since creation or the last reset.
  EndpointerEvent event = kEndpointerEventNoSpeech;
};

// Returns null for a model that is damaged or cannot run at this rate, and when memory runs out.
// The bytes are not copied: they must be 16-byte aligned and outlive the handle.
EndpointerDataHandle* EndpointerDataCreate(const void* model, size_t size, uint32_t sample_rate);

// Its endpointers must be freed first. Null is ignored.
void EndpointerDataFree(EndpointerDataHandle* data);

// The samples from one stacked window to the next. A frame is scored for each window, or, when a
// layer of the network has a hop, only for some of them.
uint64_t EndpointerIdealBufferSamples(const EndpointerDataHandle* data);

// The model's id up to its NUL or its end. Without an id, data() is null.
std::string_view EndpointerModelId(const EndpointerDataHandle* data);

EndpointerStateHandle* EndpointerStateCreate(const EndpointerDataHandle* data);

// Null is ignored.
void EndpointerStateFree(EndpointerStateHandle* handle);

void EndpointerReset(EndpointerStateHandle* handle);

// Takes from the first `count` - `*consumed` samples, and adds their number to `*consumed`. Returns
// true, with `result` written, as soon as one frame is scored: the caller offers the rest again.
// False means that all were taken. Does not allocate.
bool EndpointerProcess(EndpointerStateHandle* handle, const int16_t* samples, size_t count,
                       size_t* consumed, EndpointerResult* result);

}  // namespace dorix
