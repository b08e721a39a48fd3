/*
 * Keeps a ring of recent speech flags and moves between four states by counting the speech frames
 * in its newest part. Each update stores a flag, pays out what is left of the margin after an
 * offset, and then takes one step of the state machine. All labels go through LabelUpTo, which
 * only moves forward, so a state may ask for frames that are already labelled without harm. The
 * settings, derived once from the configuration, stay the same through a reset.
 */
#include "speech/dorix/endpointer/endpointer_machine.h"

#include <algorithm>
#include <cstdlib>

#include "speech/dorix/memory/log.h"

namespace dorix {
namespace {

EndpointerMachineSettings SettingsFrom(const EndpointerMachineConfig& config) {
  EndpointerMachineSettings settings;
  settings.endpoint_margin = config.endpoint_margin;
  settings.onset_window = config.onset_window;
  // With one taken off here, "at most on_maintain_dur" means fewer than configured: by default
  // speech is left once the newest 39 frames hold 9 speech frames or fewer. Widening first keeps
  // the subtraction from overflowing.
  settings.speech_on_window = int64_t{config.speech_on_window} - 1;
  settings.offset_window = config.offset_window;
  settings.onset_detect_dur = config.onset_detect_dur;
  settings.onset_confirm_dur = config.onset_confirm_dur;
  settings.on_maintain_dur = int64_t{config.on_maintain_dur} - 1;
  settings.offset_confirm_dur = config.offset_confirm_dur;
  // By default 15 - 12 = 3, so an offset needs at least 12 frames without speech among 15. When
  // the duration exceeds the window, the clamp still lets a window without any speech confirm.
  settings.offset_threshold =
      std::max<int64_t>(settings.offset_window - settings.offset_confirm_dur, 0);
  return settings;
}

// The ring must hold the widest window, because the counts below quietly stop at what is held. The
// defaults give 39 frames.
int64_t HistoryFrames(const EndpointerMachineSettings& settings) {
  return std::max({settings.onset_window, settings.speech_on_window, settings.offset_window,
                   settings.on_maintain_dur});
}

// The speech frames among the newest `window`.
int64_t CountSpeech(const CircularBufferInt16& flags, int64_t window) {
  const auto held = static_cast<int64_t>(flags.Size());
  int64_t count = 0;
  // Frames not yet received count as no speech, and a window of 0 or less gives 0.
  for (int64_t age = 0; age < std::min(window, held); ++age) count += flags[held - 1 - age];
  return count;
}

// For how many frames, this one included, the window will hold more than `threshold` speech frames
// if no more come.
int64_t FramesAbove(const CircularBufferInt16& flags, int64_t window, int64_t threshold) {
  const auto held = static_cast<int64_t>(flags.Size());
  int64_t count = 0;
  for (int64_t age = 0; age < std::min(window, held); ++age) {
    count += flags[held - 1 - age];
    // In a window of 15 with a threshold of 3, if the newest four frames are speech, the fourth
    // has age 3. It stays in the window for 12 frames, this one included, and the count is above 3
    // for just as long.
    if (count > threshold) return window - age;
  }
  return 0;
}

// The earliest frame at which the speech can turn out to have ended.
int64_t EndpointerSpeechEndFrame(const EndpointerMachineState* machine) {
  const EndpointerMachineSettings& settings = machine->settings;
  const int64_t unconfirmed =
      FramesAbove(machine->input_buffer, settings.offset_window, settings.offset_threshold);
  const int64_t maintained =
      FramesAbove(machine->input_buffer, settings.speech_on_window, settings.on_maintain_dur);
  // Leaving the state of speech takes a frame of its own.
  const int64_t ahead = std::max(unconfirmed, maintained > 0 ? maintained + 1 : 0);
  // This foresees what ConfirmOffset would do if no more speech came. By default, after long
  // unbroken speech, the wide window stays above 9 for 30 frames, so the offset is confirmed 31
  // frames from now at the earliest. Less 12 and 1 that is 18 ahead, and the margin of 20 makes it
  // 38, so labelling can keep up with the newest frame.
  const int64_t end = machine->input_frame_index + ahead - settings.offset_confirm_dur - 1;
  return std::max<int64_t>(end, 0) + settings.endpoint_margin;
}

void LabelUpTo(int64_t frame, EndpointerEvent label, EndpointerMachineState* machine) {
  // Labels are final, so a request that reaches no new frame does nothing. An onset whose margin
  // reaches back into labelled speech therefore continues that run instead of starting another.
  if (frame <= machine->last_frame_index_output) return;
  if (machine->event != label) {
    machine->event = label;
    // The new run starts right after the last labelled frame, not at `frame`, so the runs leave no
    // gap.
    machine->event_frame_index = machine->last_frame_index_output + 1;
  }
  machine->last_frame_index_output = frame;
}

void LabelOngoingSpeech(EndpointerMachineState* machine) {
  LabelUpTo(std::min(EndpointerSpeechEndFrame(machine), machine->input_frame_index),
            kEndpointerEventSpeech, machine);
}

void LabelMarginAfterOffset(EndpointerMachineState* machine) {
  const int64_t last = machine->last_frame_index_output;
  int64_t& remaining = machine->remaining_speech_frames_to_output;
  if (remaining == 0 || last >= machine->input_frame_index) return;
  // With the defaults, an offset confirmed at frame 100 leaves labels up to 99 and 8 frames to go.
  // Frame 101 extends them to 101 and leaves 6; then each frame takes one, until the speech ends
  // at 107.
  const int64_t target = std::min(machine->input_frame_index, last + 1 + remaining);
  LabelUpTo(target, kEndpointerEventSpeech, machine);
  remaining = std::max<int64_t>(last + remaining - target, 0);
}

void WatchForOnset(const EndpointerMachineSettings& settings, EndpointerMachineState* machine) {
  const int64_t now = machine->input_frame_index;
  const int64_t speech = CountSpeech(machine->input_buffer, settings.onset_window);
  // If the speech counted so far were one run ending now, it would have begun here, so what lies
  // before its margin can no longer become speech. At frame 100 with 4 speech frames and the
  // default margin of 20, this is 77, and frames up to 76 are labelled.
  int64_t earliest_start = std::max<int64_t>(now + 1 - speech - settings.endpoint_margin, 0);
  if (speech > settings.onset_detect_dur) {
    machine->ep_state = kEpStatePossibleOnset;
    machine->possible_onset_frame = std::max<int64_t>(now - settings.onset_detect_dur, 0);
    earliest_start = machine->possible_onset_frame - settings.endpoint_margin;
  }
  LabelUpTo(earliest_start - 1, kEndpointerEventNoSpeech, machine);
}

void ConfirmOnset(const EndpointerMachineSettings& settings, EndpointerMachineState* machine) {
  const int64_t speech = CountSpeech(machine->input_buffer, settings.onset_window);
  // By default this succeeds one frame after detection: the count was at least 10 and can lose
  // only one a frame. If onset_confirm_dur is set well above onset_detect_dur, counts between the
  // two keep the machine waiting.
  if (speech >= settings.onset_confirm_dur) {
    machine->ep_state = kEpStateSpeechOn;
    LabelUpTo(machine->possible_onset_frame - settings.endpoint_margin - 1,
              kEndpointerEventNoSpeech, machine);
    LabelOngoingSpeech(machine);
  } else if (speech <= settings.onset_detect_dur) {
    machine->ep_state = kEpStateNoSpeech;
  }
}

void WatchForOffset(const EndpointerMachineSettings& settings, EndpointerMachineState* machine) {
  if (CountSpeech(machine->input_buffer, settings.speech_on_window) <= settings.on_maintain_dur) {
    machine->ep_state = kEpStatePossibleOffset;
  }
  // While the margin of an earlier offset is being paid out, LabelMarginAfterOffset does the
  // labelling.
  if (machine->remaining_speech_frames_to_output == 0) LabelOngoingSpeech(machine);
}

void ConfirmOffset(const EndpointerMachineSettings& settings, EndpointerMachineState* machine) {
  const int64_t now = machine->input_frame_index;
  const int64_t speech = CountSpeech(machine->input_buffer, settings.offset_window);
  // By default 3 speech frames or fewer among the newest 15 end the speech, 9 or more resume it,
  // and 4 to 8 leave it undecided. Nothing is labelled here while undecided.
  if (speech <= settings.offset_threshold) {
    machine->ep_state = kEpStateNoSpeech;
    const int64_t end =
        std::max<int64_t>(now - settings.offset_confirm_dur, 0) + settings.endpoint_margin;
    // The margin may reach past the newest frame. That part cannot be labelled yet, and is kept
    // for the coming updates.
    if (end > now) machine->remaining_speech_frames_to_output = end - now;
    LabelUpTo(std::min(end, now) - 1, kEndpointerEventSpeech, machine);
  } else if (speech >= settings.on_maintain_dur) {
    machine->ep_state = kEpStateSpeechOn;
    LabelOngoingSpeech(machine);
  }
}

void StepState(EndpointerMachineState* machine) {
  switch (machine->ep_state) {
    case kEpStateNoSpeech:
      return WatchForOnset(machine->settings, machine);
    case kEpStatePossibleOnset:
      return ConfirmOnset(machine->settings, machine);
    case kEpStateSpeechOn:
      return WatchForOffset(machine->settings, machine);
    case kEpStatePossibleOffset:
      return ConfirmOffset(machine->settings, machine);
  }
  // Each state above returns, so only a value outside the enum gets here.
  LogError("Unknown EP state\n");
  std::abort();
}

}  // namespace

bool EndpointerMachineConfigIsUsable(const EndpointerMachineConfig* config) {
  return HistoryFrames(SettingsFrom(*config)) >= 1;
}

int64_t EndpointerMachineUpdateOperations(const EndpointerMachineConfig* config) {
  return kOperationsPerUpdate + kOperationsPerHistoryFrame * HistoryFrames(SettingsFrom(*config));
}

EndpointerMachineState* EndpointerMachineStateAlloc(EndpointerMachineState* out,
                                                    const EndpointerMachineConfig* config,
                                                    MemoryArena* arena) {
  EndpointerMachineState* const machine = MemoryArenaNew(out, arena);
  if (machine == nullptr) return nullptr;
  machine->settings = SettingsFrom(*config);
  const bool ok = CircularBufferInt16Alloc(HistoryFrames(machine->settings), RingLayout::kPlain,
                                           &machine->input_buffer, arena);
  return ok ? machine : nullptr;
}

void EndpointerMachineStateReset(EndpointerMachineState* machine) {
  // The emptied ring and the settings are carried over, and the other fields return to their
  // declared defaults, such as -1 for the last labelled frame.
  CircularBufferInt16Reset(&machine->input_buffer);
  *machine = {machine->settings, machine->input_buffer};
}

void EndpointerMachineUpdate(bool is_speech, EndpointerMachineState* machine) {
  // The first frame has no real context, and does not count.
  if (machine->input_frame_index > 0) machine->input_buffer.Push(is_speech ? 1 : 0);
  // Goes before the step, so that frames still owed to the margin become speech before a state can
  // label them.
  LabelMarginAfterOffset(machine);
  StepState(machine);
  machine->input_frame_index += 1;
}

}  // namespace dorix
