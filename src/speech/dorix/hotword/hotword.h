// Hears key phrases, says which enrolled speaker spoke them, and enrols and adapts speakers.
//
// A data handle is a loaded model. Any number of recognizers (state handles) may share it, on any
// threads; each recognizer is used by one thread at a time, and is freed before its data.

#pragma once

#include <cstddef>
#include <cstdint>

#include "speech/dorix/hotword/hotword_result.h"

namespace dorix {

struct HotwordDataHandle;
struct HotwordStateHandle;

// Returns null for a model that is refused. The bytes are used in place: they must be 16-byte
// aligned and outlive the handle. The callback may be null.
HotwordDataHandle* HotwordDataCreate(const void* bytes, size_t size, uint32_t sample_rate,
                                     void* event_callback_context,
                                     HotwordEventCallback event_callback);
void HotwordDataFree(HotwordDataHandle* handle);

// Makes the main detector run on every frame. Only before the first recognizer is created.
void HotwordDisableFirstStage(HotwordDataHandle* handle);

// Any bytes of the model file, terminated; null when the model has no id.
const char* HotwordModelId(const HotwordDataHandle* handle);

// The samples that make one step of the detector.
uint64_t HotwordIdealBufferSamples(const HotwordDataHandle* handle);

uint32_t HotwordNumHotwords(const HotwordDataHandle* handle);

// Without a verifier, the three functions after this one give 0 or false.
bool HotwordSpeakerVerificationEnabled(const HotwordDataHandle* handle);
uint64_t HotwordSpeakerModelSize(const HotwordDataHandle* handle);
bool HotwordIsSpeakerModelCompatible(const HotwordDataHandle* handle, const void* bytes,
                                     size_t size);
uint8_t HotwordMaxImpostorAttempts(const HotwordDataHandle* handle);

// Whether a recognizer with `num_speakers` slots would keep to the limit on a second's work: each
// slot is scored at every verification.
bool HotwordAcceptsSpeakers(const HotwordDataHandle* data, int32_t num_speakers);

// A recognizer with `num_speakers` empty slots, or with none when the model has no verifier.
// Returns null on failure, or when the model does not accept that many slots.
HotwordStateHandle* HotwordStateCreate(const HotwordDataHandle* data, int32_t num_speakers);
void HotwordStateFree(HotwordStateHandle* handle);

// Forgets all audio and leaves enrollment mode. Speaker models stay.
void HotwordReset(HotwordStateHandle* handle);

// While `mode` is not 0, a phrase may fire with low confidence whoever speaks it.
void HotwordSetEnrollmentMode(HotwordStateHandle* handle, uint32_t mode);

// Takes samples until they run out or a phrase is detected; the caller offers the rest again.
void HotwordProcess(HotwordStateHandle* handle, const int16_t* samples, size_t count,
                    size_t* consumed, HotwordProcessResult* result);

enum HotwordSpeakerStatus : int32_t {
  kHotwordSpeakerOk = 0,
  kHotwordSpeakerBadIndex = 1,
  kHotwordSpeakerBadModel = 2,     // Unreadable, or made by another verifier.
  kHotwordSpeakerWriteFailed = 3,  // The buffer is shorter than HotwordSpeakerModelSize.
};

// None of these allocates, and one that fails leaves the slot as it was.
HotwordSpeakerStatus HotwordClearSpeakerModel(HotwordStateHandle* handle, int32_t slot);
HotwordSpeakerStatus HotwordSetSpeakerModel(HotwordStateHandle* handle, int32_t slot,
                                            const void* bytes, size_t size);
HotwordSpeakerStatus HotwordGetSpeakerModel(const HotwordStateHandle* handle, int32_t slot,
                                            void* buffer, size_t size);

// Averages the phrase just detected into the slot. `score` nears 1 as the slot's utterances grow.
HotwordSpeakerStatus HotwordAdaptSpeakerModel(HotwordStateHandle* handle, int32_t slot,
                                              float* score);

}  // namespace dorix
