/*
 * Replays recorded echo cases and compares everything that a caller can observe. Replay reads a
 * case's configuration and builds a canceller, and where the case expects a refusal, checks the
 * stage at which it comes. Otherwise ExpectRun feeds both streams through the case's pattern of
 * calls, then checks the final state, the positions and each output sample.
 */
#include "support/vectors.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "speech/dorix/echo_canceller/test_canceller.h"
#include "support/log_capture.h"

namespace test {
namespace {

// The first `<key>_count` samples of the audio. A count that is too large must throw, since resize
// would quietly pad the stream with zeros.
Samples Stream(const VectorCase& vector_case, const std::string& key) {
  Samples samples = vector_case.Audio(key);
  const size_t count = vector_case.Int(key + "_count");
  if (count > samples.size()) throw std::runtime_error(key + " is shorter than its count");
  samples.resize(count);
  return samples;
}

std::vector<EchoCall> Calls(const VectorCase& vector_case) {
  std::vector<EchoCall> calls;
  for (const std::vector<int>& tuple : vector_case.Tuples("calls")) {
    // Each tuple is reference, mixed and room, in that order; at() throws if one is shorter.
    const std::vector<size_t> sizes(tuple.begin(), tuple.end());
    calls.push_back({sizes.at(0), sizes.at(1), sizes.at(2)});
  }
  return calls;
}

void ExpectRun(const VectorCase& vector_case, EchoCanceller* canceller) {
  EchoStreams streams{Stream(vector_case, "reference"), Stream(vector_case, "mixed")};
  // Kept signed, as a negative value means no flush in mid-stream. It becomes SIZE_MAX, which the
  // consumed count does not reach.
  const int64_t flush_at = vector_case.Int("flush_at");
  canceller->Run(Calls(vector_case), vector_case.Int("flush_room"), &streams,
                 flush_at < 0 ? SIZE_MAX : flush_at);
  EXPECT_EQ(canceller->latched(), vector_case.Int("latched"));
  EXPECT_EQ(canceller->alignment_index(), vector_case.Int("alignment_index"));
  EXPECT_EQ(canceller->ideal_output_size(), vector_case.Int("ideal_output_size"));
  EXPECT_EQ(streams.reference_consumed, vector_case.Int("reference_consumed"));
  EXPECT_EQ(streams.mixed_consumed, vector_case.Int("mixed_consumed"));

  const Samples expected = vector_case.Audio("expected");
  const double tolerance = vector_case.Real("tolerance");
  // Stops at a wrong length, as the loop below indexes both by the expected size.
  ASSERT_EQ(streams.output.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_NEAR(streams.output[i], expected[i], tolerance) << "at sample " << i;
  }
}

void Replay(const VectorCase& vector_case) {
  const LogCapture quiet;
  // Where the case expects a refusal, the stage that gives it: "read" for the configuration,
  // "data" for building the canceller. Empty means that it must load.
  const std::string refused_at = vector_case.Refused() ? vector_case.Text("at") : "";
  const auto config = ReadEchoConfig(vector_case.File("config"));
  if (!config.has_value()) {
    EXPECT_EQ(refused_at, "read");
    return;
  }
  EchoCanceller canceller(*config, vector_case.Int("rate"));
  // Also fails a case that expected "read" but whose configuration was read, and shows the
  // captured log.
  ASSERT_EQ(refused_at, canceller.refused() ? "data" : "") << quiet.text();
  if (canceller.refused()) return;
  ASSERT_TRUE(canceller.ok());
  ExpectRun(vector_case, &canceller);
}

TEST(Vectors, echo) {
  ReplayVectors("echo",
                {"config", "rate", "reference", "reference_count", "mixed", "mixed_count", "calls",
                 "flush_room", "flush_at", "expected", "tolerance", "latched", "alignment_index",
                 "reference_consumed", "mixed_consumed", "ideal_output_size", "refused", "at"},
                Replay);
}

}  // namespace
}  // namespace test
