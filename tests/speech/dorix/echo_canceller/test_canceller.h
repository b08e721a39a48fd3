// An echo canceller as its caller sees it, for tests, the fuzz target and the benchmark.

#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "speech/dorix/echo_canceller/echo_canceller.h"
#include "support/files.h"

namespace test {

// Turns the reader's `ok` flag into an optional: bytes that it cannot read give nullopt, whatever
// part of `config` was filled in by then.
inline std::optional<dorix::EchoCancellerConfig> ReadEchoConfig(const Bytes& bytes) {
  dorix::MemoryArena arena;
  dorix::ByteBuffer cursor = dorix::ByteBufferForReading(bytes.data(), bytes.size());
  dorix::EchoCancellerConfig config;
  bool ok = true;
  dorix::EchoCancellerConfigRead(&cursor, &config, &ok, &arena);
  return ok ? std::optional(config) : std::nullopt;
}

// The example's configuration, with another eraser.
inline dorix::EchoCancellerConfig ExampleEchoConfig(dorix::EraserType type,
                                                    dorix::EraserDataType data_type) {
  // value() throws if the example does not parse, so a broken example stops the test here.
  dorix::EchoCancellerConfig config = ReadEchoConfig(ExampleFile("echo.config")).value();
  config.eraser_config.eraser_type = type;
  config.eraser_config.eraser_data_type = data_type;
  // The original eraser gets an empty additional configuration in place of the one that the
  // example carries.
  if (type == dorix::kEraserTypeOriginal) {
    config.eraser_config.additional_config = dorix::EmptyStruct();
  }
  return config;
}

// What a microphone hears of `played`: half its level, `delay` samples late.
inline Samples EchoOf(const Samples& played, size_t delay) {
  // The echo starts as zeros, so its first `delay` samples are silent, and a delay past the end
  // leaves it all silent. With a delay of 200, echo[200] is played[0] / 2, rounded towards zero.
  Samples echo(played.size());
  for (size_t i = delay; i < played.size(); ++i) echo[i] = played[i - delay] / 2;
  return echo;
}

// Two inputs, how far each has been consumed, and all the output so far. Process moves the
// positions on, so one object can pass through many calls, and a copy taken before them starts
// afresh.
struct EchoStreams {
  Samples reference;
  Samples mixed;
  size_t reference_consumed = 0;
  size_t mixed_consumed = 0;
  Samples output{};
};

// The most that one call offers of each input, and its room for output.
struct EchoCall {
  size_t reference;
  size_t mixed;
  size_t room;
};

// Owns the arena from which both the data and the state are allocated, so the pointers that it
// gives out last only as long as it does. Check ok() before processing, flushing or asking for the
// alignment, as these use the state.
class EchoCanceller {
 public:
  EchoCanceller(const dorix::EchoCancellerConfig& config, int32_t sample_rate) {
    const dorix::EchoCancellerParams params{sample_rate};
    data_ = dorix::EchoCancellerDataAlloc(&params, &config, nullptr, &arena_);
    // Without data there is nothing to make a state from, so a refusal leaves both pointers null.
    // Data without a state means that the second allocation failed: then ok() and refused() are
    // both false.
    if (data_ != nullptr) state_ = dorix::EchoCancellerStateAlloc(data_, nullptr, &arena_);
  }

  bool refused() const { return data_ == nullptr; }
  bool ok() const { return state_ != nullptr; }
  bool latched() const { return state_->aligner_result.latched != 0; }
  int32_t alignment_index() const { return dorix::EchoCancellerAlignmentIndex(state_); }
  size_t ideal_output_size() const { return dorix::EchoCancellerIdealOutputSize(data_); }
  const dorix::EchoCancellerData* data() const { return data_; }
  size_t bytes() const { return arena_.used; }

  void Reset() { dorix::EchoCancellerStateReset(data_, state_); }

  // Returns whether anything moved. Like Flush, it allocates only to grow the output.
  bool Process(const EchoCall& call, EchoStreams* streams) {
    // A call may latch without consuming or writing anything. That counts as movement too, or Run
    // would stop just before erasing could begin.
    const bool was_latched = latched();
    size_t reference_consumed = 0;
    size_t mixed_consumed = 0;
    // Each input is offered from its position on, and no more than is left, so a call larger than
    // the rest is cut short. The positions move only after the call.
    const size_t written = Collect(call.room, streams, [&](int16_t* output) {
      return dorix::EchoCancellerProcess(
          streams->reference.data() + streams->reference_consumed,
          std::min(call.reference, streams->reference.size() - streams->reference_consumed),
          streams->mixed.data() + streams->mixed_consumed,
          std::min(call.mixed, streams->mixed.size() - streams->mixed_consumed), data_, state_,
          &reference_consumed, &mixed_consumed, output, call.room);
    });
    streams->reference_consumed += reference_consumed;
    streams->mixed_consumed += mixed_consumed;
    return reference_consumed + mixed_consumed + written > 0 || latched() != was_latched;
  }

  // Returns whether anything came out.
  bool Flush(size_t room, EchoStreams* streams) {
    const auto flush = [&](int16_t* output) {
      return dorix::EchoCancellerFlush(data_, state_, output, room);
    };
    return Collect(room, streams, flush) > 0;
  }

  // Repeats `calls` until nothing moves, and flushes. It also flushes once `flush_at` mixed samples
  // are consumed.
  void Run(const std::vector<EchoCall>& calls, size_t flush_room, EchoStreams* streams,
           size_t flush_at = SIZE_MAX) {
    for (bool moved = true; moved;) {
      moved = false;
      for (const EchoCall& call : calls) {
        // `|=` does not short-circuit, so every call of the round is made even after one has moved
        // something.
        moved |= Process(call, streams);
        if (streams->mixed_consumed < flush_at) continue;
        FlushAll(flush_room, streams);
        // Disarms the flush, so that it happens once, and the calls go on afterwards with what is
        // left of the input.
        flush_at = SIZE_MAX;
      }
    }
    FlushAll(flush_room, streams);
  }

 private:
  // Lends `write` room at the end of the output, then trims what it left unused. With 100 samples
  // there, a room of 160 and 40 written, the size goes to 260 and back to 140.
  template <typename Write>
  static size_t Collect(size_t room, EchoStreams* streams, Write write) {
    const size_t before = streams->output.size();
    streams->output.resize(before + room);
    const size_t written = write(streams->output.data() + before);
    // More than the room means that memory past the buffer may already be overwritten, so going on
    // makes no sense.
    if (written > room) std::abort();
    streams->output.resize(before + written);
    return written;
  }

  // Flushes until nothing comes out. A room of 0 ends it at once, even if output is still held.
  void FlushAll(size_t room, EchoStreams* streams) {
    while (Flush(room, streams)) continue;
  }

  dorix::MemoryArena arena_;
  const dorix::EchoCancellerData* data_ = nullptr;
  dorix::EchoCancellerState* state_ = nullptr;
};

}  // namespace test
