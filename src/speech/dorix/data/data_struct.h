// Records that read themselves from a stream, and arrays of them.

#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "speech/dorix/data/input_stream.h"

namespace speech_data {

class DataStruct {
 public:
  virtual ~DataStruct() = default;

  // Consumes at least one byte, or logs why not and fails.
  virtual bool Read(InputStream* stream) = 0;
};

// Makes records of one type. It gives null when it is out of memory.
class DataStructHelper {
 public:
  virtual ~DataStructHelper() = default;

  virtual DataStruct* New() const = 0;
  // Returns the first of `count` records that lie ElementSize bytes apart.
  virtual DataStruct* NewArray(size_t count) const = 0;
  // Frees what NewArray gave, and clears the pointer.
  virtual void DeleteArray(DataStruct** array) const = 0;
  virtual size_t ElementSize() const = 0;
};

template <typename Record>
class AutoDataStructHelper : public DataStructHelper {
 public:
  DataStruct* New() const override { return new (std::nothrow) Record(); }
  DataStruct* NewArray(size_t count) const override { return new (std::nothrow) Record[count](); }
  void DeleteArray(DataStruct** array) const override {
    delete[] static_cast<Record*>(*array);
    *array = nullptr;
  }
  size_t ElementSize() const override { return sizeof(Record); }
};

// Both readers make an array of `count` rounded up to a multiple of `padding`, and read its first
// `count` records; a count of 0 stores null. The count may be anything: one that the stream cannot
// back fails before memory is taken. `*out` is the caller's to free, also after a failure or an
// exception.

// Free with the helper's DeleteArray.
bool ReadStructArray(InputStream* stream, DataStruct** out, int64_t count, size_t padding,
                     const DataStructHelper& helper);

// Entries that were not reached are null. Delete each entry, and then delete[] the array.
bool ReadStructPointerArray(InputStream* stream, DataStruct*** out, int64_t count, size_t padding,
                            const DataStructHelper& helper);

}  // namespace speech_data
