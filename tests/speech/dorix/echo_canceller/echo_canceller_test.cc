/*
 * Runs the echo canceller end to end with the float and fixed-point forms of two erasers. The echo
 * is a late, quieter copy of a played signal, and EchoStreams carries both inputs, the positions
 * reached in them and the output through each run. The tests check how far the echo falls, that
 * speech which is no echo survives, that the pattern of calls neither loses nor changes audio, and
 * how memory is used. Recordings run at 16 kHz, the rest at a very low rate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "speech/dorix/echo_canceller/test_canceller.h"
#include "support/allocation_probe.h"

namespace test {
namespace {

struct EraserKind {
  const char* name;
  dorix::EraserType type;
  dorix::EraserDataType data_type;
  double min_echo_loss_db;  // Taken off a recording's echo: a few dB under what it reaches.
};

// On conversation.wav they reach 46.8, 24.7, 46.1 and 42.4 dB, the same on both architectures.
constexpr EraserKind kEraserKinds[] = {
    {"original_float", dorix::kEraserTypeOriginal, dorix::kEraserDataTypeFloat, 44},
    {"original_fixed", dorix::kEraserTypeOriginal, dorix::kEraserDataTypeFixed, 22},
    {"lpc_float", dorix::kEraserTypeLpc, dorix::kEraserDataTypeFloat, 43},
    {"lpc_fixed", dorix::kEraserTypeLpc, dorix::kEraserDataTypeFixed, 40}};

// At this rate every phase passes within a few hundred samples.
constexpr int32_t kLowRate = 250;

// Each test starts from a fresh example configuration for its eraser. Changes to `config_` must
// come before a canceller is built, as the constructor hands it over once.
class EachEraser : public testing::TestWithParam<EraserKind> {
 protected:
  dorix::EchoCancellerConfig config_ = ExampleEchoConfig(GetParam().type, GetParam().data_type);
};

INSTANTIATE_TEST_SUITE_P(EchoCanceller, EachEraser, testing::ValuesIn(kEraserKinds),
                         [](const auto& kind) { return kind.param.name; });

// The sum of squares over [begin, end). A product of two 16-bit samples fits in an int even at its
// largest, 32768 * 32768 = 2^30, and the sum is kept in a double.
double Energy(const Samples& samples, size_t begin, size_t end) {
  double energy = 0;
  for (size_t i = begin; i < end; ++i) energy += samples[i] * samples[i];
  return energy;
}

// Calls of random sizes, many of them 0 or 1. With `flushes`, some are followed by part of a flush.
void CallAtRandom(uint32_t seed, bool flushes, EchoCanceller* canceller, EchoStreams* streams) {
  std::mt19937 random(seed);
  const auto size = [&] { return random() % (random() % 2 == 0 ? 2 : 60); };
  for (int i = 0; i < 300; ++i) {
    canceller->Process({size(), size(), size()}, streams);
    // The draw is made only with flushes on, so a seed gives another sequence of sizes with them
    // than without. About one call in eight is followed by a flush, whose small room may leave
    // output still held.
    if (flushes && random() % 8 == 0) canceller->Flush(size(), streams);
  }
}

TEST_P(EachEraser, LowersTheEchoOfARecordingAsFarAsItShould) {
  const Samples played = ExampleRecording("conversation.wav");
  EchoCanceller canceller(config_, 16000);
  EchoStreams streams{played, EchoOf(played, 200)};
  canceller.Run({{160, 160, 160}}, 160, &streams);
  // An echo 200 samples late, 12.5 ms at 16 kHz, shows as a negative index.
  EXPECT_EQ(canceller.alignment_index(), -200);
  ASSERT_EQ(streams.output.size(), played.size());

  // Only the second half counts, so the start, before the canceller has latched and adapted, does
  // not weigh on the result.
  const auto second_half = [&](const Samples& samples) {
    return Energy(samples, samples.size() / 2, samples.size());
  };
  // A ratio of energies, hence 10 and not 20: 40 dB means that 1/10,000 of the echo's energy is
  // left.
  const double decibels = 10 * std::log10(second_half(streams.mixed) / second_half(streams.output));
  std::printf("%s lowers the echo by %.1f dB\n", GetParam().name, decibels);
  EXPECT_GE(decibels, GetParam().min_echo_loss_db);
}

TEST_P(EachEraser, KeepsWhatIsNoEcho) {
  config_.precomputed_alignment = 0;
  EchoCanceller canceller(config_, 16000);
  const Samples speech = ExampleRecording("enrol.wav");
  // The reference is all zeros, so nothing in the mixed signal can be its echo.
  EchoStreams streams{Samples(speech.size()), speech};
  canceller.Run({{4096, 4096, 4096}}, 4096, &streams);
  ASSERT_EQ(streams.output.size(), speech.size());
  Samples error(speech.size());
  for (size_t i = 0; i < speech.size(); ++i) error[i] = streams.output[i] - speech[i];
  // The change must stay 20 dB below the speech itself.
  EXPECT_LT(Energy(error, 0, error.size()), Energy(speech, 0, speech.size()) / 100);
}

TEST_P(EachEraser, NoSequenceOfCallsLosesAudioOrChangesIt) {
  const Samples played = Noise(1500, 20000);
  const EchoStreams fresh{played, EchoOf(played, 20)};
  config_.aligner_config.latch_threshold = 0.5f;
  for (uint32_t seed = 0; seed < 120; ++seed) {
    SCOPED_TRACE(seed);
    // The seed picks one of three ways to align: a fixed reference window, a sliding one, or an
    // alignment given beforehand. As flushing goes by seed % 2, the 120 seeds cover each of the
    // six pairs 20 times.
    config_.aligner_config.slide_reference_signal = seed % 3 == 1;
    config_.precomputed_alignment = seed % 3 == 2 ? 20 : -1;
    const bool flushes = seed % 2 == 1;
    EchoCanceller canceller(config_, kLowRate);
    EchoStreams ragged = fresh;
    CallAtRandom(seed, flushes, &canceller, &ragged);
    // Finishes what the random calls left, one sample at a time, then flushes.
    canceller.Run({{1, 1, 1}}, 1, &ragged);
    ASSERT_EQ(ragged.output.size(), played.size());
    // The two streams have come out of it as far apart as the echo is late.
    ASSERT_EQ(ragged.reference_consumed, played.size() - 20);
    // A flush in mid-stream may rightly change the samples, so only the runs without one are
    // compared with a run in large calls.
    if (flushes) continue;

    // The same canceller is used again, so the comparison also fails if a reset leaves anything
    // behind.
    canceller.Reset();
    EchoStreams whole = fresh;
    canceller.Run({{2000, 2000, 2000}}, 2000, &whole);
    ASSERT_EQ(ragged.output, whole.output);
  }
}

TEST_P(EachEraser, ProcessingAllocatesNothing) {
  // The LPC eraser's smallest transform takes another path through the FFT.
  for (const int32_t support_ms : {128, GetParam().type == dorix::kEraserTypeLpc ? 8 : 16}) {
    config_.eraser_config.support_ms = support_ms;
    EchoCanceller canceller(config_, kLowRate);
    const Samples played = Noise(1000, 20000);
    EchoStreams streams{played, EchoOf(played, 20)};
    // Output grows to at most 1000 samples plus the 50 of room that a call adds for a while, so
    // with this reserve it never allocates inside the measurement.
    streams.output.reserve(2000);
    const std::vector<EchoCall> calls = {{50, 50, 50}};
    EXPECT_EQ(MeasureHeapUse([&] { canceller.Run(calls, 50, &streams); }).allocations, 0);
    // Shows that the run got past the aligner, so that the count covers erasing as well.
    EXPECT_TRUE(canceller.latched());
  }
}

// Each try builds a whole canceller, so a failure can strike its data or its state; either must
// end in ok() being false.
TEST_P(EachEraser, EachFailedAllocationIsClean) {
  config_.aligner_config.min_mixed_signal_ms = 100;
  config_.aligner_config.min_reference_signal_ms = 200;
  ExpectCleanAllocationFailures([&] { return EchoCanceller(config_, kLowRate).ok(); });
}

}  // namespace
}  // namespace test
