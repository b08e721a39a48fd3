#include "speech/qev/primitive_array.h"

#include "speech/dorix/data/primitive_array.h"

namespace qev {
namespace {

constexpr size_t kAlignment = 16;

}  // namespace

void AlignedBytes::Free::operator()(void* block) const {
  speech_data::AlignedFree(&block, kAlignment, /*preceding_bytes=*/0);
}

bool AlignedBytes::Allocate(size_t byte_size) {
  block_.reset(speech_data::AlignedAlloc(byte_size, kAlignment, /*preceding_bytes=*/0));
  byte_size_ = byte_size;
  return block_ != nullptr || byte_size == 0;
}

bool AlignedBytes::Read(speech_data::InputStream* stream, int64_t count, size_t element_size) {
  void* block = nullptr;
  const bool ok = speech_data::ReadPrimitiveArray(stream, &block, count, element_size, kAlignment,
                                                  /*preceding=*/0, /*padding=*/1);
  block_.reset(block);
  byte_size_ = ok ? count * element_size : 0;
  return ok;
}

}  // namespace qev
