/*
 * Replays an endpointer case as a transcript of steps that share one endpointer, one recording and
 * the last result. A feed step prints a line only where the event or its timestamp differs from
 * that last result, then the number of results.
 */
#include "speech/dorix/endpointer/endpointer_case.h"

#include <gtest/gtest.h>

#include "speech/dorix/endpointer/test_endpointer.h"
#include "support/transcript.h"

namespace test {
namespace {

using dorix::EndpointerResult;

void Feed(const Samples& audio, Endpointer& endpointer, EndpointerResult& last, Step& step) {
  const auto first = step.Argument<size_t>();
  const auto count = step.Argument<size_t>();
  const auto block = step.Argument<size_t>();
  // Leaves this step only, before anything past the audio is read.
  ASSERT_LE(first + count, audio.size());
  int scored = 0;
  endpointer.Feed(audio.data() + first, count, block, [&](size_t taken, EndpointerResult result) {
    if (result.event != last.event || result.event_timestamp_ms != last.event_timestamp_ms) {
      step.Print("event", taken, result.event, result.event_timestamp_ms);
    }
    last = result;
    ++scored;
  });
  step.Print("scored", scored);
}

}  // namespace

void RunEndpointerCase(const VectorCase& vector_case) {
  const Bytes model = vector_case.File("model");
  Endpointer endpointer(model, vector_case.Int("rate"));
  ASSERT_EQ(endpointer.ok(), !vector_case.Refused());
  if (!endpointer.ok()) return;

  const Samples audio = vector_case.Audio("audio");
  // Outlives the steps, so a feed that carries on from another does not print an unchanged event
  // again.
  EndpointerResult last;
  StepTable steps;
  steps["info"] = [&](Step& step) {
    const std::string_view id = EndpointerModelId(endpointer.data());
    step.Print(EndpointerIdealBufferSamples(endpointer.data()), id.data() != nullptr ? id : "-");
  };
  steps["feed"] = [&](Step& step) { Feed(audio, endpointer, last, step); };
  steps["reset"] = [&](Step&) {
    EndpointerReset(endpointer.state());
    // Cleared along with the endpointer, so the next feed compares with a fresh result.
    last = {};
  };
  ReplayTranscript(vector_case, steps);
}

}  // namespace test
