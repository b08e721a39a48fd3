/*
 * Scales a stream of samples towards full scale while holding back clipping.
 * AutoGainControlProcess sends samples through a full lookahead ring: Measure updates the gain
 * from each one that enters, and that gain scales the one that left. Measure gathers a peak per
 * chunk, from which FinishChunk updates the trackers and sets a target, and StepRamp moves the
 * current gain part of the way there. A sample that would clip at the current gain lowers the
 * target at once. All of this carries over from call to call in the state.
 */
#include "speech/dorix/frontend/auto_gain_control.h"

#include <algorithm>
#include <cstdlib>

#include "base/arithmetic.h"
#include "speech/dorix/math/fixed_math.h"
#include "speech/dorix/memory/log.h"

namespace dorix {
namespace {

// A full-scale sample times a gain of one.
constexpr int32_t kFullScale = 32768 << kGainBits;

// A two-hundredth of full scale. A quieter chunk does not seed the trackers.
constexpr uint32_t kQuietestSeedLevel = 164;

bool WouldClip(uint32_t gain, uint32_t level) { return WrappingMul(gain, level) > kFullScale; }

// The gain that brings `level` to four fifths of full scale.
uint32_t GainWithHeadroom(int32_t level) { return DivideOrZero(kFullScale, level) * 4 / 5; }

// Levels and means lie in 0 to 32768, so the one difference that int16_t cannot hold is 32768. It
// becomes -32768, whose square is the same.
uint32_t SquaredDistance(const LevelTracker& tracker, uint32_t level) {
  const auto difference = static_cast<int16_t>(level - tracker.mean);
  return difference * difference;
}

// `weight` is Q9.
void Track(uint32_t level, uint32_t weight, LevelTracker* tracker) {
  // The variance goes first because it needs the distance to the old mean. With mean 1000,
  // variance 900, level 2000 and weight 256, the variance becomes 333333 + 600 and the mean 1500.
  tracker->variance = SquaredDistance(*tracker, level) / 3 + tracker->variance / 3 * 2;
  tracker->mean = (weight * level + (512 - weight) * tracker->mean) >> 9;
}

void UpdateTrackers(uint32_t level, LevelTracker* signal, LevelTracker* noise) {
  if (level > signal->mean) {
    Track(level, 256, signal);
  } else if (level < noise->mean) {
    Track(level, 256, noise);
  } else {
    // Each distance is relative to the tracker's own variance. For a level of 3000, a signal of
    // mean 8000 and variance 1000000 scores 25, and a noise of mean 1000 and variance 10000 scores
    // 400, so the signal takes it. A tie goes to the noise.
    const bool nearer_to_signal = SquaredDistance(*signal, level) / signal->variance <
                                  SquaredDistance(*noise, level) / noise->variance;
    Track(level, 256 / 3, nearer_to_signal ? signal : noise);
  }
  // Both variances keep growing a little, so that neither tracker gets stuck on one level.
  const uint32_t growth = std::max((signal->variance / 2 + noise->variance / 2) >> 5, 1U);
  // The growth is at least 1, so a variance that Track rounded down to 0 is not left as a divisor
  // for the next chunk.
  for (LevelTracker* const tracker : {signal, noise}) {
    if (tracker->variance < 1 << 28) tracker->variance += growth;
  }
}

// Aims at the speech when it stands clear of the noise, and else keeps the noise down.
uint32_t DesiredGain(const AutoGainControlData& data, const LevelTracker& signal,
                     const LevelTracker& noise) {
  const int32_t signal_deviation = Isqrt32(signal.variance);
  const int32_t signal_low = static_cast<int32_t>(signal.mean) - signal_deviation;
  const int32_t signal_high = signal.mean + signal_deviation;
  const int32_t noise_high = noise.mean + Isqrt32(noise.variance);
  // With a signal of 8000 give or take 1000 and a noise of 1000 give or take 100, 7000 clears
  // 1100, and the gain is 16777216 / 9000 * 4 / 5 = 1491, about 2.9 times, before the cap.
  if (signal_low >= noise_high) {
    return std::min(GainWithHeadroom(signal_high), data.max_signal_gain);
  }
  const int32_t ceiling = WrappingMul(std::min(signal_high, noise_high), data.max_snr);
  return std::min<uint32_t>(DivideOrZero(kFullScale, ceiling), data.max_noise_gain);
}

void FinishChunk(const AutoGainControlData& data, AutoGainControlState* state) {
  const uint32_t level = state->chunk_max_level;
  state->chunk_index = 0;
  state->chunk_max_level = 0;
  if (!state->init_done && level >= kQuietestSeedLevel) {
    state->signal = state->noise = {level, level * level};
    state->init_done = true;
  }
  if (level == 0) return;

  UpdateTrackers(level, &state->signal, &state->noise);
  const uint32_t gain = std::max(DesiredGain(data, state->signal, state->noise), kUnityGain);
  // A level is at most 32768, so full scale over level is at least 512, and the target set here
  // does not fall below unity.
  state->gain_target = WouldClip(gain, level) ? kFullScale / level : gain;
  state->use_emergency_gain_decay = WouldClip(state->gain_current, level);
}

void StepRamp(const AutoGainControlData& data, AutoGainControlState* state) {
  const uint32_t pace = data.ramp_step_samples * (state->use_emergency_gain_decay ? 5 : 1);
  // Each step covers a share of the distance that is left, so the gain slows down as it nears the
  // target. With 160 samples per step and 1600 per chunk, a distance of 512 moves it by 51, or by
  // 256 in an emergency.
  const auto distance = static_cast<int32_t>(state->gain_target - state->gain_current);
  state->gain_current += DivideOrZero(WrappingMul(distance, pace), data.num_samples_in_chunk);
  state->chunk_index_modulo_counter = 0;
}

// Moves the gain on by one sample of the newest audio.
void Measure(int16_t sample, const AutoGainControlData& data, AutoGainControlState* state) {
  const uint32_t level = std::abs(sample);
  state->chunk_index += 1;
  state->chunk_max_level = std::max(state->chunk_max_level, level);
  const bool ramp_is_due = ++state->chunk_index_modulo_counter >= data.ramp_step_samples;
  // The chunk is finished before the ramp steps, so that the step due on this same sample already
  // heads for the new target.
  if (ramp_is_due && state->chunk_index == data.num_samples_in_chunk) FinishChunk(data, state);
  if (WouldClip(state->gain_current, level)) {
    // Unlike FinishChunk, this can take the target below unity: a level of 32768 gives 512 * 4 / 5
    // = 409.
    state->gain_target = std::min(state->gain_target, GainWithHeadroom(level));
    state->use_emergency_gain_decay = true;
  }
  if (ramp_is_due) StepRamp(data, state);
}

}  // namespace

bool AutoGainControlDataInit(const AutoGainControlConfig* config, uint32_t sample_rate,
                             AutoGainControlData* out) {
  out->num_samples_in_chunk = sample_rate / 10;
  out->max_signal_gain = SaturateTo<uint32_t>(config->max_signal_gain * kUnityGain);
  out->max_noise_gain = SaturateTo<uint32_t>(config->max_noise_gain * kUnityGain);
  out->max_snr = config->max_snr;
  out->enabled = config->enabled != 0;
  out->buffer_samples =
      SaturateTo<uint32_t>(static_cast<float>(sample_rate) * config->buffer_ms) / 1000;
  out->ramp_step_samples = WrappingMul(config->ramp_step_ms, sample_rate) / 1000;
  if (out->buffer_samples == 0) return false;
  if (!out->enabled) return true;

  if (!REQUIRE_INT_GT(out->ramp_step_samples, 0) || !REQUIRE_INT_GT(out->num_samples_in_chunk, 0)) {
    return false;
  }
  out->buffer_samples = RoundUp(out->buffer_samples, out->ramp_step_samples);
  return true;
}

AutoGainControlState* AutoGainControlStateAlloc(const AutoGainControlData* data,
                                                AutoGainControlState* out, MemoryArena* arena) {
  AutoGainControlState* const state = MemoryArenaNew(out, arena);
  const uint32_t lag = data->enabled ? data->buffer_samples : 0;
  const bool ok = state != nullptr &&
                  CircularBufferInt16Alloc(lag, RingLayout::kPlain, &state->lookahead_cb, arena) &&
                  MemoryArenaAllocArray(lag, &state->sample_cache, arena);
  return ok ? state : nullptr;
}

void AutoGainControlStateReset(AutoGainControlState* state) {
  AutoGainControlState fresh;
  fresh.lookahead_cb = state->lookahead_cb;
  fresh.sample_cache = state->sample_cache;
  CircularBufferInt16Reset(&fresh.lookahead_cb);
  *state = fresh;
}

void AutoGainControlProcess(const int16_t* samples, size_t count, const AutoGainControlData* data,
                            AutoGainControlState* state, CircularBufferInt16* framer) {
  if (!data->enabled) {
    framer->Append(samples, count);
    return;
  }
  CircularBufferInt16& lookahead = state->lookahead_cb;
  // A stream starts with a lookahead full of silence.
  if (lookahead.empty) lookahead.Commit(lookahead.capacity);

  int16_t* const delayed = state->sample_cache;
  while (count > 0) {
    const size_t piece = std::min(count, lookahead.capacity);
    // The ring is full between pieces, so old samples must come out before new ones go in. With a
    // lag of 320, a call with 500 samples runs as pieces of 320 and 180.
    lookahead.Take(piece, delayed);
    lookahead.Append(samples, piece);
    for (size_t i = 0; i < piece; ++i) {
      Measure(samples[i], *data, state);
      delayed[i] =
          SaturateToInt16(WrappingMul(int32_t{delayed[i]}, state->gain_current) >> kGainBits);
    }
    framer->Append(delayed, piece);
    samples += piece;
    count -= piece;
  }
}

}  // namespace dorix
