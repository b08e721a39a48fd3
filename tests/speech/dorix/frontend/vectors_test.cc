/*
 * Replays recorded cases against the frontend. RunCase builds config, data and state from a case's
 * file and numbers, and checks that a case marked as refused fails to build and that others
 * succeed. Replay then ties each step name of the transcript to a call on that one state, so a
 * step sees what the steps before it left behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "speech/dorix/frontend/frontend.h"
#include "support/transcript.h"

namespace dorix {
namespace {

using test::Step;

void Feed(const test::Samples& audio, const FrontendData* data, FrontendState* state, Step& step) {
  // Each argument is read in a statement of its own, which fixes the order: first sample, count,
  // block size.
  const auto first = step.Argument<size_t>();
  const auto count = step.Argument<size_t>();
  const auto block = step.Argument<size_t>();
  ASSERT_LE(first + count, audio.size());
  for (size_t taken = 0; taken < count;) {
    // `taken` counts from `first`, not from the start of the audio. With a count of 400 and blocks
    // of 160, the offers are 160, 160 and 80 if each is taken whole.
    taken += FrontendAddSamples(&audio[first + taken], std::min(block, count - taken), data, state);
    while (FrontendProcessFrames(data, state)) {
      // The prefix records how many samples had been taken when the window came out, so the
      // transcript pins its timing as well as its values.
      step.Print(std::to_string(taken) + ":");
      for (int i = 0; i < data->stacker_out_frame_size; ++i) step.Append(state->stacker_cb[i]);
      FrontendAdvanceStacker(data, state);
    }
  }
}

void Replay(const test::VectorCase& vector_case, const FrontendData* data, FrontendState* state) {
  const test::Samples audio = vector_case.Audio("audio");
  test::StepTable steps;
  steps["info"] = [&](Step& step) {
    step.Print(data->frame_size, data->frame_step, data->fft_data.fft_size,
               data->stacker_out_frame_size);
  };
  steps["feed"] = [&](Step& step) { Feed(audio, data, state, step); };
  steps["rewind"] = [&](Step& step) {
    FrontendRewindStacker(data, state);
    step.Print(state->stacker_extend_count);
  };
  steps["powers"] = [&](Step& step) {
    float hotword = 0;
    float background = 0;
    FrontendSignalPowers(step.Argument<uint32_t>(), data, state, &hotword, &background);
    step.Print(hotword, background);
  };
  steps["gain"] = [&](Step& step) {
    const AutoGainControlState& gain = state->auto_gain_control_state;
    step.Print(gain.gain_target, gain.gain_current, gain.signal.mean, gain.signal.variance,
               gain.noise.mean, gain.noise.variance);
  };
  // Prints nothing: its effect shows only in the steps that follow.
  steps["reset"] = [&](Step&) { FrontendStateReset(state); };
  test::ReplayTranscript(vector_case, steps);
}

void RunCase(const test::VectorCase& vector_case) {
  const test::Bytes bytes = vector_case.File("config");
  ByteBuffer cursor = ByteBufferForReading(bytes.data(), bytes.size());
  const FrontendParams params{static_cast<uint32_t>(vector_case.Int("rate"))};
  MemoryArena arena;
  FrontendConfig config;
  FrontendData data;
  FrontendState state;
  bool ok = false;
  // Each stage needs the one before it, so the first refusal ends the chain, and a refused case
  // may fail at any of the three.
  const bool built =
      FrontendConfigRead(&cursor, &config, &ok, &arena) != nullptr &&
      FrontendDataAlloc(&config, &params, vector_case.Int("left"), vector_case.Int("right"), &data,
                        &arena) != nullptr &&
      FrontendStateAlloc(vector_case.Int("history"), &data, &state, &arena) != nullptr;
  ASSERT_EQ(built, !vector_case.Refused());
  if (built) Replay(vector_case, &data, &state);
}

TEST(Vectors, frontend) {
  test::ReplayVectors(
      "frontend", {"config", "audio", "rate", "left", "right", "history", "transcript", "refused"},
      RunCase);
}

}  // namespace
}  // namespace dorix
