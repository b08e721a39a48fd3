// Keeps a small model file from asking for a huge recognizer, or for seconds of work on one frame.

#pragma once

#include "speech/dorix/hotword/hotword_data.h"

namespace dorix {

// For data that is otherwise complete. Each network and the frontend have been checked alone; this
// adds what the detectors and the catch-up multiply them by.
bool HotwordCostIsBearable(const HotwordData* data);

}  // namespace dorix
