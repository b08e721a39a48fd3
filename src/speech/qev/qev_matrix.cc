/*
 * Turns a weight matrix from its stream form into the one that kernels use, or gives it a fresh
 * block for a caller to fill. Read parses into a temporary record through the field table, checks
 * its version, storage type and size, and then takes over its block without copying the values.
 * ReallocateValues goes by the storage type that the constructor or an earlier Read set.
 */
#include "speech/qev/qev_matrix.h"

#include <numeric>
#include <utility>

#include "base/logging.h"
#include "speech/qev/field_table.h"
#include "speech/qev/flush_tiny.h"

namespace qev {

namespace {

FieldTable SerializedMatrixFields(SerializedQevMatrix* matrix) {
  FieldTable fields("SerializedQevMatrix");
  const Count size = fields.Size(253, "values_size", &matrix->values_size, Presence::kRequired);
  fields.Scalar(1, "version", &matrix->version);
  fields.Array(2, "values", &matrix->values, size, Presence::kRequired);
  fields.Scalar(3, "storage_type", &matrix->storage_type, Presence::kRequired);
  fields.Scalar(4, "range_min", &matrix->range_min);
  fields.Scalar(5, "range_max", &matrix->range_max);
  fields.Scalar(6, "layout", &matrix->layout);
  fields.Scalar(7, "quantization_type", &matrix->quantization_type);
  return fields;
}

}  // namespace

bool SerializedQevMatrix::Read(speech_data::InputStream* stream) {
  return ReadByTable<SerializedMatrixFields>(stream, this);
}

size_t QevMatrix::ElementSize(StorageType type) {
  if (type == TYPE_FLOAT) return sizeof(float);
  return type == TYPE_UINT8 ? sizeof(uint8_t) : 0;
}

bool QevMatrix::Read(speech_data::InputStream* stream, int64_t size) {
  if (!values_.empty()) {
    LOG(ERROR) << "Check failed: nullptr == values_ ";
    return false;
  }
  SerializedQevMatrix serialized;
  if (!serialized.Read(stream)) return false;
  if (serialized.version != 0) {
    LOG(INFO) << "Unknown version SerializedQevMatrix version " << serialized.version;
    return false;
  }
  // Signed and 64 bits wide, so that a negative `size` matches no quotient. As floats, 24 bytes
  // are 6 values, while 26 bytes fail by their remainder.
  const int64_t element_size = ElementSize(serialized.storage_type);
  if (element_size == 0) {
    LOG(ERROR) << "Unknown storage type " << serialized.storage_type;
    return false;
  }
  // Divides, because `size` may be anything.
  if (serialized.values_size % element_size != 0 || serialized.values_size / element_size != size) {
    LOG(INFO) << "Loaded matrix does not match size expression";
    return false;
  }
  // The members change only from here on, so a refused Read leaves the matrix as it was.
  storage_type_ = serialized.storage_type;
  size_ = size;
  values_ = std::move(serialized.values);
  if (storage_type_ == TYPE_FLOAT) FlushTiny(static_cast<float*>(values_.bytes()), size);
  range_min = serialized.range_min;
  range_max = serialized.range_max;
  layout = serialized.layout;
  quantization_type = serialized.quantization_type;
  return true;
}

bool QevMatrix::ReallocateValues(int64_t size, int64_t* tally) {
  // Zeroed first, because Allocate drops the old block even when it fails. The ranges, layout and
  // quantization type are kept.
  size_ = 0;
  if (!values_.Allocate(size, ElementSize(storage_type_), tally)) {
    LOG(ERROR) << "Check failed: values != nullptr ";
    return false;
  }
  size_ = size;
  auto* const bytes = static_cast<uint8_t*>(values_.bytes());
  std::iota(bytes, bytes + values_.byte_size(), uint8_t{0});
  return true;
}

}  // namespace qev
