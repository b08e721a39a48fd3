// Keeps a small model file from asking for a huge recognizer, or for more work than real time.

#pragma once

#include <cstdint>

#include "speech/dorix/hotword/hotword_data.h"

namespace dorix {

// A reset clears the frontend's and each network's state nearly whole: an operation for every two
// of its bytes, as measured.
inline constexpr int64_t kBytesPerOperation = 2;
// Every phrase that fires has its power measured over the whole history, at some four operations
// for each of its frames, as measured.
inline constexpr int64_t kOperationsPerPowerFrame = 4;
// Java copies each phrase of a result into its own object, with a call into the VM for each field.
inline constexpr int64_t kOperationsPerReportedPhrase = 512;
// Each object that an adaptation makes for Java: its result, and the array of the speaker's model.
inline constexpr int64_t kOperationsPerObject = 512;

// The work of one second of audio at the worst, for a recognizer with `num_speakers` slots: the
// frontend's frames, and on every step the first stage, the main detector or its catch-up, the
// verifier, the report of every phrase, and after a detection the caller's adaptation of a
// speaker's model, which runs the verifier again, and its reset; and each of those calls from Java,
// with the objects that an adaptation makes. For data whose recognizer fits in
// memory, and whose networks and searches each keep to the limit for a run.
int64_t HotwordOperationsPerSecond(const HotwordData* data, int32_t num_speakers);

// The bytes of a speaker model of the verifier, or 0 without one.
uint64_t HotwordDataSpeakerModelSize(const HotwordData* data);

// For data that is otherwise complete, with one speaker slot. Each network and the frontend have
// been checked alone; this adds what the detectors and the catch-up multiply them by. More slots
// are the caller's choice, which HotwordSpeakersAreBearable judges.
bool HotwordCostIsBearable(const HotwordData* data);

// Whether a recognizer with `num_speakers` slots keeps to the limit on a second's work.
bool HotwordSpeakersAreBearable(const HotwordData* data, int32_t num_speakers);

}  // namespace dorix
