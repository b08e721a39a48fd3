// Turns a stream of frames, each taken for speech or not, into runs of speech and of no speech.
//
// It labels frames some way behind the newest, once enough have followed to be sure, and never
// takes a label back.

#pragma once

#include <cstdint>

#include "speech/dorix/endpointer/endpointer.h"
#include "speech/dorix/endpointer/endpointer_config.h"
#include "speech/dorix/math/circular_buffer.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

// One update walks the history three times at most, at some four operations for each frame as
// measured, besides its own steps.
inline constexpr int64_t kOperationsPerHistoryFrame = 3 * 4;
inline constexpr int64_t kOperationsPerUpdate = 64;

enum EpState : uint32_t {
  kEpStateNoSpeech = 0,
  kEpStatePossibleOnset = 1,
  kEpStateSpeechOn = 2,
  kEpStatePossibleOffset = 3,
};

// The configuration in the form that the machine compares with: wide enough for any sum of it.
struct EndpointerMachineSettings {
  int64_t endpoint_margin = 0;
  int64_t onset_window = 0;
  int64_t speech_on_window = 0;  // One less than configured, as is on_maintain_dur.
  int64_t offset_window = 0;
  int64_t onset_detect_dur = 0;
  int64_t onset_confirm_dur = 0;
  int64_t on_maintain_dur = 0;
  int64_t offset_confirm_dur = 0;
  int64_t offset_threshold = 0;  // No more speech frames than this confirm an offset.
};

struct EndpointerMachineState {
  EndpointerMachineSettings settings;
  CircularBufferInt16 input_buffer;  // The latest frames: 1 for speech, else 0.
  EpState ep_state = kEpStateNoSpeech;
  int64_t input_frame_index = 0;
  int64_t last_frame_index_output = -1;  // The last frame that has a label.
  int64_t possible_onset_frame = 0;
  int64_t remaining_speech_frames_to_output = 0;  // What is left of the margin after an offset.
  // The latest labelled run.
  int64_t event_frame_index = 0;
  EndpointerEvent event = kEndpointerEventNoSpeech;
};

// Whether the windows keep at least one frame. The memory and the work that they take are the
// endpointer's to bound.
bool EndpointerMachineConfigIsUsable(const EndpointerMachineConfig* config);

// The work of one EndpointerMachineUpdate once the history is full. Below 2^36.
int64_t EndpointerMachineUpdateOperations(const EndpointerMachineConfig* config);

// For a usable configuration.
EndpointerMachineState* EndpointerMachineStateAlloc(EndpointerMachineState* out,
                                                    const EndpointerMachineConfig* config,
                                                    MemoryArena* arena);

void EndpointerMachineStateReset(EndpointerMachineState* machine);

void EndpointerMachineUpdate(bool is_speech, EndpointerMachineState* machine);

}  // namespace dorix
