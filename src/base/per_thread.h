// Numbered slots of storage for each thread, whose values are destroyed when the thread ends.

#pragma once

class PerThread {
 public:
  static constexpr int kNumSlots = 64;
  using Destructor = void (*)(void* value);

  // The step of start-up that all else here needs. Repeating it does nothing.
  static void CreateKey();

  // For that slot of every thread. Null means that its values need no destruction.
  static void SetDestructor(int slot, Destructor destructor);

  // The calling thread's array, or null when it has none.
  static void** Slots();

 private:
  // Run by the platform when a thread that has an array ends.
  static void KeyDest(void* array);
};

// Gives the calling thread its array of kNumSlots values, which stays the caller's and must outlive
// the thread. Null takes it away.
bool SetSlowPathTLS(void** array);
