/*
 * Takes aligned blocks for a description's arrays and counts their size against a byte limit
 * first. Both ways of filling an AlignedBytes drop the old block, pass the new one's size through
 * ChargeBlock, and then allocate or read. A refused charge leaves the object empty and the tally
 * as it was.
 */
#include "speech/qev/primitive_array.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "speech/dorix/data/log.h"
#include "speech/dorix/data/primitive_array.h"

namespace qev {
namespace {

constexpr size_t kAlignment = 16;

}  // namespace

bool ChargeBlock(int64_t count, size_t element_size, int64_t* tally) {
  if (count < 0 || element_size == 0) return true;
  // The clamp keeps the room at zero or more. Five 4-byte values are 20 bytes, but take 32 from
  // it.
  const int64_t room = kMaxRecordBytes - std::min(*tally, kMaxRecordBytes);
  const auto width = static_cast<int64_t>(element_size);
  // Divides first, because the count may be anything. A block takes whole multiples of its
  // alignment.
  if (count > room / width || RoundUp<int64_t>(count * width, kAlignment) > room) {
    return speech_data::FailWith("The description takes more than %lld bytes.",
                                 static_cast<long long>(kMaxRecordBytes));
  }
  *tally += RoundUp<int64_t>(count * width, kAlignment);
  return true;
}

void AlignedBytes::Free::operator()(void* block) const {
  speech_data::AlignedFree(&block, kAlignment, /*preceding_bytes=*/0);
}

bool AlignedBytes::Allocate(int64_t count, size_t element_size, int64_t* tally) {
  block_.reset();
  byte_size_ = 0;
  if (count < 0 || !ChargeBlock(count, element_size, tally)) return false;
  // The charge has bounded this product, so it cannot overflow.
  byte_size_ = count * element_size;
  block_.reset(speech_data::AlignedAlloc(byte_size_, kAlignment, /*preceding_bytes=*/0));
  return block_ != nullptr || byte_size_ == 0;
}

bool AlignedBytes::Read(speech_data::InputStream* stream, int64_t count, size_t element_size) {
  block_.reset();
  byte_size_ = 0;
  if (!ChargeBlock(count, element_size, &stream->record_bytes)) return false;
  void* block = nullptr;
  const bool ok = speech_data::ReadPrimitiveArray(stream, &block, count, element_size, kAlignment,
                                                  /*preceding=*/0, /*padding=*/1);
  // Taken over before `ok` is consulted, so that a block left by a failed read is still freed.
  block_.reset(block);
  byte_size_ = ok ? count * element_size : 0;
  return ok;
}

}  // namespace qev
