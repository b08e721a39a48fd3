// Keeps a small model file from asking for a huge recognizer, or for more work than real time.

#pragma once

#include <cstdint>

#include "speech/dorix/hotword/hotword_data.h"

namespace dorix {

// The work of one second of audio at the worst: the frontend's frames, and on every step the first
// stage, the main detector or its catch-up, and the verifier. For data whose recognizer fits in
// memory, and whose networks and searches each keep to the limit for a run.
int64_t HotwordOperationsPerSecond(const HotwordData* data, uint32_t sample_rate);

// For data that is otherwise complete. Each network and the frontend have been checked alone; this
// adds what the detectors and the catch-up multiply them by.
bool HotwordCostIsBearable(const HotwordData* data, uint32_t sample_rate);

}  // namespace dorix
