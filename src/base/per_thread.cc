#include "base/per_thread.h"

#include <pthread.h>

#include <array>
#include <utility>

#include "absl/base/internal/raw_logging.h"
#include "absl/base/internal/spinlock.h"

namespace {

using absl::base_internal::SpinLock;
using absl::base_internal::SpinLockHolder;
using Destructors = std::array<PerThread::Destructor, PerThread::kNumSlots>;

// A destructor may fill a slot again, but must not keep its thread from ending.
constexpr int kMaxPasses = 4;

pthread_key_t key = 0;  // 0 until it is created.
SpinLock destructors_lock(absl::kConstInit, absl::base_internal::SCHEDULE_KERNEL_ONLY);
Destructors slot_destructors = {};

thread_local void** cached_slots = nullptr;

Destructors CopyDestructors() {
  const SpinLockHolder lock(&destructors_lock);
  return slot_destructors;
}

// Returns whether there was anything to destroy.
bool DestroyValues(const Destructors& destructors, void** slots) {
  bool destroyed = false;
  for (int slot = 0; slot < PerThread::kNumSlots; ++slot) {
    if (slots[slot] == nullptr || destructors[slot] == nullptr) continue;
    destructors[slot](std::exchange(slots[slot], nullptr));
    destroyed = true;
  }
  return destroyed;
}

}  // namespace

void PerThread::CreateKey() {
  while (key == 0) {
    ABSL_RAW_CHECK(pthread_key_create(&key, KeyDest) == 0, "out of thread-specific keys");
  }
}

void PerThread::SetDestructor(int slot, Destructor destructor) {
  ABSL_RAW_CHECK(slot >= 0 && slot < kNumSlots, "no such slot");
  const SpinLockHolder lock(&destructors_lock);
  slot_destructors[slot] = destructor;
}

void** PerThread::Slots() { return cached_slots; }

void PerThread::KeyDest(void* array) {
  auto* const slots = static_cast<void**>(array);
  const Destructors destructors = CopyDestructors();
  // The platform has cleared the thread's value, but destructors may still use other slots.
  SetSlowPathTLS(slots);
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    if (!DestroyValues(destructors, slots)) break;
  }
  SetSlowPathTLS(nullptr);
}

bool SetSlowPathTLS(void** array) {
  // A key of 0 would be somebody else's.
  if (key == 0 || pthread_setspecific(key, array) != 0) return false;
  cached_slots = array;
  return true;
}
