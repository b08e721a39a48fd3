// The files that make the most calls a second: a step of a few samples, at a rate at which the
// samples of a long step wrap past 32 bits, so that the ideal buffer is a call of a few samples.
// The benchmark runs them in C++, and bench/java runs the same files through Java.

#pragma once

#include <cstdint>

#include "at_limit.h"
#include "speech/dorix/endpointer/endpointer_model.h"
#include "speech/dorix/endpointer/test_endpointer.h"
#include "speech/dorix/hotword/loudness_model.h"
#include "support/files.h"
#include "support/hotword_listening.h"

namespace bench::calls {

struct Calling {
  test::Bytes file;
  uint32_t sample_rate = 0;
};

// The lowest rate at which frames of `frame_ms` wrap to `samples` samples.
constexpr uint32_t WrappingRate(uint32_t frame_ms, int64_t samples) {
  constexpr int64_t kWrap = int64_t{1} << 32;
  return static_cast<uint32_t>((kWrap + 1000 * samples + frame_ms - 1) / frame_ms);
}

// The fewest samples a step, from `most` down, at which `make` gives a file that loads, at the rate
// that wraps its frames to them.
template <typename Make, typename Loads>
Calling Fastest(uint32_t frame_ms, int64_t most, Make make, Loads loads) {
  const test::Bytes file = make(frame_ms);
  const int64_t fewer = bench::LargestThatLoads(0, most, [&](int64_t fewer_samples) {
    return loads(file, WrappingRate(frame_ms, most - fewer_samples));
  });
  return {file, WrappingRate(frame_ms, most - fewer)};
}

// A hotword model whose phrase fires on every step, after each of which the caller resets it. With
// a verifier, it verifies each, and the enrolment adapts a speaker to it: fewer calls, each of
// which does more.
inline Calling FastestCallingHotword(bool verifies) {
  constexpr uint32_t kFrameMs = 1999;
  const auto make = [&](uint32_t frame_ms) {
    test::LoudnessModel parts;
    parts.frontend.U32(1, frame_ms).U32(2, frame_ms);
    parts.config.Record(3, test::Detector(test::Phrase().F32(1, 0)));
    if (verifies) parts.AddVerifier(test::RecordBuilder().F32(2, 0.5F));
    return parts.Root().Encode();
  };
  return Fastest(kFrameMs, 1000, make, [](const test::Bytes& file, uint32_t rate) {
    const test::HotwordModel model(
        dorix::HotwordDataCreate(file.data(), file.size(), rate, nullptr, nullptr));
    return model != nullptr;
  });
}

// An endpointer of one channel that scores every frame.
inline Calling FastestCallingEndpointer() {
  constexpr uint32_t kFrameMs = 1925;
  const auto make = [](uint32_t frame_ms) {
    test::EndpointerModel parts;
    parts.frontend.U32(1, frame_ms).U32(2, frame_ms);
    parts.frontend.Record(7, test::RecordBuilder().I32(2, 1).F32(3, 4000).F32(4, 100).I32(5, 64));
    parts.network_inputs = 3;
    return parts.Root().Encode();
  };
  return Fastest(kFrameMs, 1000, make, [](const test::Bytes& file, uint32_t rate) {
    return test::Endpointer(file, rate).ok();
  });
}

}  // namespace bench::calls
