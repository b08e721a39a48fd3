// The weight matrices of a network description.

#pragma once

#include <cstddef>
#include <cstdint>

#include "speech/dorix/data/data_struct.h"
#include "speech/dorix/data/input_stream.h"
#include "speech/qev/primitive_array.h"

namespace qev {

// A field of either type holds whatever 32 bits the file gave it.
enum StorageType : uint32_t { TYPE_FLOAT = 0, TYPE_UINT8 = 1 };
enum QuantizationType : uint32_t { NO_QUANTIZATION = 0, ASYMMETRIC_UINT8 = 1, SYMMETRIC_INT8 = 2 };

// A matrix as the stream has it.
struct SerializedQevMatrix : speech_data::DataStruct {
  bool Read(speech_data::InputStream* stream) override;

  int16_t version = 0;
  uint32_t values_size = 0;  // In bytes.
  PrimitiveArray<uint8_t> values;
  StorageType storage_type = TYPE_FLOAT;
  float range_min = 0;
  float range_max = 0;
  uint32_t layout = 0;
  QuantizationType quantization_type = NO_QUANTIZATION;
};

// Values and what a kernel must know of them. The dimensions are those of the layer record that
// owns the matrix, and reading that record proves that size() is their product.
class QevMatrix {
 public:
  explicit QevMatrix(StorageType storage_type = TYPE_FLOAT) : storage_type_(storage_type) {}

  // In bytes; 0 for an unknown type.
  static size_t ElementSize(StorageType type);

  // Reads a SerializedQevMatrix of exactly `size` values into a matrix that holds none yet.
  bool Read(speech_data::InputStream* stream, int64_t size);

  // Replaces the values by `size` new ones, whose byte i is i modulo 256, charged to `tally` as
  // AlignedBytes::Allocate charges them.
  bool ReallocateValues(int64_t size, int64_t* tally);

  StorageType storage_type() const { return storage_type_; }
  int64_t size() const { return size_; }

  // Whether the weights of one output are contiguous, rather than those of one input.
  bool by_columns() const { return layout == 1; }

  // 16-byte aligned, and null when size() is 0. T must be of the storage type's size.
  template <typename T>
  const T* values() const {
    return static_cast<const T*>(values_.bytes());
  }
  void* mutable_values() { return values_.bytes(); }

  float range_min = 0;
  float range_max = 0;
  uint32_t layout = 0;
  QuantizationType quantization_type = NO_QUANTIZATION;

 private:
  StorageType storage_type_;
  int64_t size_ = 0;
  AlignedBytes values_;
};

}  // namespace qev
