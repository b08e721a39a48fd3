// A ring of samples, features or per-frame numbers. Nothing here checks a count: the owner appends
// no more than Room() and takes no more than Size().

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

enum class RingLayout {
  kPlain,
  kMirrored,  // Each element is stored again one capacity on, so that all held ones form one run.
};

template <typename T>
struct CircularBuffer {
  size_t capacity = 0;
  size_t read_index = 0;
  size_t write_index = 0;
  bool empty = true;  // Tells empty from full when the indexes are equal.
  size_t storage_size = 0;
  T* data = nullptr;

  size_t Size() const {
    if (write_index == read_index) return empty ? 0 : capacity;
    return Wrap(write_index + capacity - read_index);
  }
  size_t Room() const { return capacity - Size(); }

  // The oldest element, and how many held ones lie in a row from it.
  const T* Oldest() const { return data + read_index; }
  size_t OldestRun() const { return std::min(Size(), storage_size - read_index); }

  // Counted from the oldest.
  T operator[](size_t offset) const { return data[Wrap(read_index + offset)]; }

  // Copies `count` elements from storage position `position` on, around the end of the ring.
  void CopyFrom(size_t position, size_t count, T* out) const {
    const size_t first = std::min(count, capacity - position);
    std::copy_n(data + position, first, out);
    std::copy_n(data, count - first, out + first);
  }

  // A null `source` stands for zeros.
  void Append(const T* source, size_t count) {
    const size_t first = std::min(count, capacity - write_index);
    Write(write_index, source, first);
    Write(0, source != nullptr ? source + first : nullptr, count - first);
    Commit(count);
  }

  // Appends `count` elements that are already in place at the write index.
  void Commit(size_t count) {
    if (count == 0) return;
    write_index = Wrap(write_index + count);
    empty = false;
  }

  // Appends one element, in place of the oldest when the ring is full.
  void Push(T value) {
    if (Room() == 0) Consume(1);
    Append(&value, 1);
  }

  void Consume(size_t count) {
    if (count == 0) return;
    read_index = Wrap(read_index + count);
    empty = read_index == write_index;
  }

  // Copies the oldest elements out and consumes them.
  void Take(size_t count, T* out) {
    CopyFrom(read_index, count, out);
    Consume(count);
  }

  // Takes back consumed elements, of which the newest Room() are still intact.
  void Rewind(size_t count) {
    if (count == 0) return;
    read_index = Wrap(read_index + capacity - count);
    empty = false;
  }

  // For a position below twice the capacity.
  size_t Wrap(size_t position) const {
    return position >= capacity ? position - capacity : position;
  }

 private:
  void Write(size_t position, const T* source, size_t count) {
    if (count == 0) return;
    for (; position < storage_size; position += capacity) {
      if (source != nullptr) {
        std::copy_n(source, count, data + position);
      } else {
        std::fill_n(data + position, count, T{});
      }
    }
  }
};

using CircularBufferInt16 = CircularBuffer<int16_t>;
using CircularBufferUint32 = CircularBuffer<uint32_t>;

// Makes an empty, cleared ring. Fails when the capacity is negative or the arena is exhausted.
template <typename T>
bool CircularBufferAlloc(int64_t capacity, RingLayout layout, CircularBuffer<T>* cb,
                         MemoryArena* arena) {
  if (capacity < 0 || capacity > INT32_MAX) return false;
  *cb = {};
  cb->capacity = capacity;
  cb->storage_size = layout == RingLayout::kMirrored ? 2 * capacity : capacity;
  return MemoryArenaAllocArray(cb->storage_size, &cb->data, arena);
}

template <typename T>
void CircularBufferReset(CircularBuffer<T>* cb) {
  cb->read_index = 0;
  cb->write_index = 0;
  cb->empty = true;
  std::fill_n(cb->data, cb->storage_size, T{});
}

inline constexpr auto& CircularBufferInt16Alloc = CircularBufferAlloc<int16_t>;
inline constexpr auto& CircularBufferInt16Reset = CircularBufferReset<int16_t>;
inline constexpr auto& CircularBufferUint32Alloc = CircularBufferAlloc<uint32_t>;
inline constexpr auto& CircularBufferUint32Reset = CircularBufferReset<uint32_t>;

// The truncated mean of the elements `first` to `last` - 1, counted from the oldest and each taken
// as signed; 0 when there are none.
inline int64_t CircularBufferUint32Mean(const CircularBufferUint32* cb, int32_t first,
                                        int32_t last) {
  if (last <= first) return 0;
  int64_t sum = 0;
  for (int32_t i = first; i < last; ++i) sum += static_cast<int32_t>((*cb)[i]);
  return sum / (last - first);
}

}  // namespace dorix
