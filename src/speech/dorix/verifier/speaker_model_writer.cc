/*
 * Appends a speaker model to a byte buffer, field by field, and computes beforehand how many bytes
 * that takes. Each field is an id byte followed by its value, packed without gaps except around
 * the activations, which are aligned and padded to whole groups. The size function repeats this
 * layout as constants, so the two must change together.
 */
#include <limits>

#include "base/arithmetic.h"
#include "speech/dorix/memory/alignment.h"
#include "speech/dorix/memory/log.h"
#include "speech/dorix/verifier/speaker_model.h"

namespace dorix {
namespace {

constexpr uint8_t kNumFields = 7;  // The version counts as one.

// The bytes before the activations' alignment, and after their padding.
constexpr uint64_t kHeadSize = 26;
// The id of dvector_type and its single byte.
constexpr uint64_t kTailSize = 2;

// Both architectures are little-endian, as the format is.
template <typename T>
bool Append(T value, ByteBuffer* buffer) {
  return ByteBufferAppend(&value, sizeof(value), 1, buffer);
}

bool WriteHeader(ByteBuffer* buffer) {
  if (!Append(kNumFields, buffer)) {
    LogError("Failed to write %s num_fields.\n", kSpeakerModelRecordName);
    return false;
  }
  if (!Append(kSpeakerModelVersion, buffer)) {
    LogError("Failed to write %s's version number.\n", kSpeakerModelRecordName);
    return false;
  }
  return true;
}

bool WriteId(uint8_t id, const char* name, ByteBuffer* buffer) {
  if (Append(id, buffer)) return true;
  LogError("Failed to write %s's field id\n", name);
  return false;
}

bool WriteValue(const char* name, const void* value, size_t size, uint16_t alignment,
                ByteBuffer* buffer) {
  if (ByteBufferAppend(value, size, alignment, buffer)) return true;
  LogError("Failed to write %s.%s\n", kSpeakerModelRecordName, name);
  return false;
}

// The stored width is that of T, so widening a member of the model changes the format and makes
// kHeadSize wrong.
template <typename T>
bool WriteScalar(uint8_t id, const char* name, T value, ByteBuffer* buffer) {
  return WriteId(id, name, buffer) && WriteValue(name, &value, sizeof(value), 1, buffer);
}

bool WriteGroups(uint8_t id, const char* name, const int8_t* values, size_t count,
                 ByteBuffer* buffer) {
  if (!WriteId(id, name, buffer) || !WriteValue(name, values, count, kActivationGroup, buffer)) {
    return false;
  }
  const size_t padding = PaddingTo(count, kActivationGroup);
  // 20 activations need 4 bytes of padding, and 24 need none. Nothing is reserved in that case,
  // since a null from the reservation counts as failure.
  if (padding == 0 || ByteBufferReserve(padding, 1, true, buffer) != nullptr) return true;
  LogError("Failed to write padding for %s.%s\n", kSpeakerModelRecordName, name);
  return false;
}

// The check comes before the cast, which would otherwise turn 256 into 0, the value of
// kDvectorMean.
bool WriteEnumeration(uint8_t id, const char* name, uint32_t value, ByteBuffer* buffer) {
  if (value <= std::numeric_limits<uint8_t>::max()) {
    return WriteScalar(id, name, static_cast<uint8_t>(value), buffer);
  }
  LogError("Storage type for %s.%s is not large enough.", kSpeakerModelRecordName, name);
  return false;
}

}  // namespace

// Stops at the first field that fails; what was appended before it stays in the buffer.
bool DeepVerifierSpeakerModelWrite(const DeepVerifierSpeakerModel* model, ByteBuffer* buffer) {
  return WriteHeader(buffer) && WriteScalar(1, "verifier_id", model->verifier_id, buffer) &&
         WriteScalar(2, "magnitude", model->magnitude, buffer) &&
         WriteScalar(3, "train_count", model->train_count, buffer) &&
         WriteScalar(4, "activations_size", model->activations_size, buffer) &&
         WriteGroups(5, "activations", model->activations, model->activations_size, buffer) &&
         WriteEnumeration(6, "dvector_type", model->dvector_type, buffer);
}

// The head is 3 bytes of field count and version, then 9, 3, 5 and 5 for the scalars with their
// ids, and 1 for the id of the activations: 26. From start 0, 20 activations take 26 + 6 to reach
// offset 32, then 24 with padding, then 2: 58 bytes. The start matters because alignment goes by
// the position in the buffer.
uint64_t DeepVerifierSpeakerModelSize(const DeepVerifierSpeakerModel* model, uint64_t start) {
  // Without activations neither alignment nor padding is counted, so the size is 28 for every
  // start.
  if (model->activations_size == 0) return kHeadSize + kTailSize;
  return kHeadSize + PaddingTo(start + kHeadSize, kActivationGroup) +
         RoundUp<uint64_t>(model->activations_size, kActivationGroup) + kTailSize;
}

}  // namespace dorix
