// Gain control on the samples, before they are cut into frames.
//
// It follows the peak levels of speech and of noise, and ramps the gain towards a target that it
// derives from them. The samples that it scales lag behind those that it measures, so that the gain
// can come down before a loud onset. Gains are Q9.

#pragma once

#include <cstddef>
#include <cstdint>

#include "speech/dorix/frontend/frontend_config.h"
#include "speech/dorix/math/circular_buffer.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

inline constexpr int kGainBits = 9;
inline constexpr uint32_t kUnityGain = 1 << kGainBits;

struct AutoGainControlData {
  uint32_t num_samples_in_chunk = 0;  // Each chunk gives one peak level.
  uint32_t max_signal_gain = 0;
  uint32_t max_noise_gain = 0;
  uint16_t max_snr = 0;
  bool enabled = false;
  uint32_t buffer_samples = 0;  // The lag.
  uint32_t ramp_step_samples = 0;
};

// A running estimate of peak levels.
struct LevelTracker {
  uint32_t mean = 0;
  uint32_t variance = 1073741;  // A thousandth of full scale squared. Never 0.
};

struct AutoGainControlState {
  LevelTracker signal;
  LevelTracker noise;
  uint32_t gain_target = kUnityGain;
  uint32_t gain_current = kUnityGain;
  bool use_emergency_gain_decay = false;
  bool init_done = false;  // A chunk was loud enough to seed the trackers.
  uint32_t chunk_max_level = 0;
  uint32_t chunk_index = 0;
  uint32_t chunk_index_modulo_counter = 0;  // Samples since the last step of the ramp.
  CircularBufferInt16 lookahead_cb;
  int16_t* sample_cache = nullptr;  // As large as the lookahead.
};

// Fails when the lookahead is less than a sample, enabled or not; and, when enabled, if the chunk
// or the ramp step is.
bool AutoGainControlDataInit(const AutoGainControlConfig* config, uint32_t sample_rate,
                             AutoGainControlData* out);

AutoGainControlState* AutoGainControlStateAlloc(const AutoGainControlData* data,
                                                AutoGainControlState* out, MemoryArena* arena);

void AutoGainControlStateReset(AutoGainControlState* state);

// Appends `count` samples to the framer, which must have the room: these very ones when gain
// control is disabled, and otherwise earlier ones, scaled.
void AutoGainControlProcess(const int16_t* samples, size_t count, const AutoGainControlData* data,
                            AutoGainControlState* state, CircularBufferInt16* framer);

}  // namespace dorix
