/*
 * Reads arrays of records from a stream. Both readers first test the count against the bytes that
 * remain and a memory limit, then allocate with padding, then let ReadRecords fill the entries one
 * by one. A refused count leaves `*out` null, so it fails in the same place as a failed
 * allocation.
 */
#include "speech/dorix/data/data_struct.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "base/cost_limits.h"
#include "speech/dorix/data/log.h"

namespace speech_data {
namespace {

// A record takes at least one byte of the stream, but may take many more of memory.
bool IsAffordable(const InputStream& stream, int64_t count, size_t bytes_each) {
  // The sign is tested first, since a negative count would turn huge when cast. Dividing the limit
  // avoids a product that could overflow.
  return count > 0 && static_cast<uint64_t>(count) <= stream.Remaining() &&
         static_cast<uint64_t>(count) <= kMaxObjectBytes / bytes_each;
}

// A count of 5 with a padding of 4 gives 8; a padding of 0 counts as 1.
size_t PaddedCount(int64_t count, size_t padding) {
  return RoundUp<size_t>(count, std::max<size_t>(padding, 1));
}

// `array` is null when it was refused or could not be allocated.
template <typename RecordAt>
bool ReadRecords(InputStream* stream, const void* array, size_t count, RecordAt record_at) {
  if (array == nullptr) {
    LogError("Failed to allocate array");
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    DataStruct* const record = record_at(i);
    if (record == nullptr || !record->Read(stream)) {
      LogError("Failed to read element %zu of a struct array", i);
      return false;
    }
  }
  return true;
}

}  // namespace

bool ReadStructArray(InputStream* stream, DataStruct** out, int64_t count, size_t padding,
                     const DataStructHelper& helper) {
  *out = nullptr;
  if (count == 0) return true;
  const size_t stride = helper.ElementSize();
  if (IsAffordable(*stream, count, stride)) *out = helper.NewArray(PaddedCount(count, padding));
  return ReadRecords(stream, *out, count, [&](size_t i) {
    return reinterpret_cast<DataStruct*>(reinterpret_cast<char*>(*out) + i * stride);
  });
}

bool ReadStructPointerArray(InputStream* stream, DataStruct*** out, int64_t count, size_t padding,
                            const DataStructHelper& helper) {
  *out = nullptr;
  if (count == 0) return true;
  if (IsAffordable(*stream, count, sizeof(void*) + helper.ElementSize())) {
    *out = new (std::nothrow) DataStruct*[PaddedCount(count, padding)]();
  }
  // The entry is stored before it is read, so the caller can free it even if Read fails.
  return ReadRecords(stream, *out, count, [&](size_t i) { return (*out)[i] = helper.New(); });
}

}  // namespace speech_data
