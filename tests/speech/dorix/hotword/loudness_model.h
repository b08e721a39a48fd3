// A hotword model whose phrase is any loud sound, in parts that a test can change. Each 10 ms frame
// is one step. Its networks put out 0.49 on a loud frame and 0 on a silent one.

#pragma once

#include <vector>

#include "support/record_builder.h"
#include "support/small_networks.h"

namespace test {

// It gives an output every `hop` frames.
inline RecordBuilder LoudnessNetwork(uint16_t hop) {
  return NnModelRecord(
      {NnSumLayerRecord(4, 1), NnLayerRecord(1, {127}, {0}).U16(16, hop).U32(17, 1)});
}

inline RecordBuilder Phrase(int16_t num_targets = 1) {
  const std::vector<uint16_t> ids(num_targets, 0);
  return RecordBuilder().F32(1, 0.4F).I16(2, num_targets).Array(3, ids, 2);
}

// Its targets each smooth over `smoothing` frames, and take any average.
inline RecordBuilder Detector(const RecordBuilder& phrase, uint32_t sliding_window = 4,
                              uint32_t num_targets = 1, int16_t smoothing = 1) {
  const RecordBuilder target = RecordBuilder().I16(1, smoothing).F32(2, 0);
  RecordBuilder detector;
  return detector.U32(1, 1)
      .U32(2, num_targets)
      .Record(3, phrase)
      .Records(4, std::vector<RecordBuilder>(num_targets, target))
      .U32(5, sliding_window);
}

// Windows of one frame each, `stride` frames apart, the first `delay` strides early.
inline RecordBuilder Window(uint32_t count, uint32_t stride = 0, uint32_t delay = 0) {
  RecordBuilder params;
  params.U16(1, 0).U16(2, 0).U32(3, stride).U32(4, delay).U32(5, count);
  return RecordBuilder().Record(1, params);
}

// Of any width, after the four channels.
inline RecordBuilder WideNetwork(uint32_t width) {
  return NnModelRecord({NnSumLayerRecord(4, width), NnSumLayerRecord(width, 1)});
}

// With `num_outputs` equal outputs, for as many targets.
inline RecordBuilder ManyOutputNetwork(uint32_t num_outputs) {
  return NnModelRecord({NnSumLayerRecord(4, 1), NnSumLayerRecord(1, num_outputs)});
}

struct LoudnessModel {
  RecordBuilder frontend;
  RecordBuilder config;
  RecordBuilder root = RecordBuilder::Root(0x7373, 6);

  explicit LoudnessModel(uint16_t hop = 0) {
    frontend.U32(1, 10).U32(2, 10).F32(3, 0).I32(4, 0).I32(5, 0).I32(6, 1);
    frontend.Record(7, RecordBuilder().I32(2, 4).F32(3, 7000).F32(4, 100).I32(5, 64));
    config.Record(2, frontend).Record(3, Detector(Phrase()));
    root.Record(2, LoudnessNetwork(hop));
  }

  void AddFirstStage(uint16_t hop = 0) {
    config.Record(5, Detector(Phrase()));
    root.Record(3, LoudnessNetwork(hop));
  }

  void AddVerifier(const RecordBuilder& verifier_config) {
    config.Record(4, verifier_config);
    root.Record(4, LoudnessNetwork(0)).U32(5, 1);
  }

  RecordBuilder Root() const {
    return RecordBuilder(root).Record(1, RecordBuilder(config).Record(2, frontend));
  }
};

// A verifier's record with `count` empty confidence intervals. An empty record is the one byte
// that counts its fields, so the list is written as bytes: millions of records would each take a
// block of their own.
inline RecordBuilder VerifierWithEmptyIntervals(uint32_t count) {
  return RecordBuilder().F32(2, 0.5F).U32(9, count).Array(10, std::vector<uint8_t>(count), 1);
}

// With a verifier of `width` equal outputs, each of which every speaker's score reads.
inline LoudnessModel WideVerifierLoudnessModel(uint32_t width) {
  LoudnessModel parts;
  parts.AddVerifier(RecordBuilder().F32(2, 0.5F));
  parts.root.Record(4, ManyOutputNetwork(width));
  return parts;
}

// Its main network starts with a convolution of one filter, in patches of `patch_frames` frames by
// `patch_width` channels that tile each of `windows` windows of `frames` frames of `channels`
// channels; it never fires, so that it runs on every step. The gather copies each row of a patch on
// its own, and a patch one channel wide value by value.
inline LoudnessModel ConvolutionLoudnessModel(uint32_t windows, uint32_t frames,
                                              uint8_t patch_frames, uint8_t patch_width,
                                              int32_t channels) {
  LoudnessModel parts;
  // Frames of 64 ms have bins enough for every channel.
  parts.frontend.U32(2, 64).Record(
      7, RecordBuilder().I32(2, channels).F32(3, 7000).F32(4, 100).I32(5, 64));
  parts.config.Record(3, Detector(Phrase().F32(1, 65535.0F / 32768)));
  RecordBuilder params;
  params.U16(1, frames - 1).U16(2, 0).U32(3, 1).U32(4, 0).U32(5, windows);
  parts.config.Record(10, RecordBuilder().Record(1, params));
  const uint32_t patches = frames / patch_frames * (channels / patch_width);
  const uint32_t row = (patch_frames * patch_width + 3) / 4 * 4;
  const RecordBuilder layer =
      NnLayerRecord(1, std::vector<int8_t>(row + 8, 1), {0}).U32(5, patches).U32(6, row);
  const dorix::PatchGeometry patch = {patch_frames, patch_width, patch_frames, patch_width};
  parts.root.Record(2, NnModelRecord({WithPatches(layer, dorix::kNnLayerConvolution, patch, 1),
                                      NnSumLayerRecord(patches, 1)}));
  return parts;
}

// Its frames of one channel step by `frame_step_ms` and span `frame_size_ms`, and its main network
// sees the latest 1,000 of them every 1,000 frames. At a rate whose samples in a step wrap past 32
// bits, a frame is a sample or two.
inline LoudnessModel RareStepLoudnessModel(uint32_t frame_step_ms, uint32_t frame_size_ms) {
  constexpr int32_t kStep = 1000;
  LoudnessModel parts;
  parts.frontend.U32(1, frame_step_ms).U32(2, frame_size_ms).I32(4, kStep - 1).I32(6, kStep);
  parts.frontend.Record(7, RecordBuilder().I32(2, 1).F32(3, 7000).F32(4, 100).I32(5, 64));
  parts.root.Record(2, NnModelRecord({NnSumLayerRecord(kStep, 1), NnLayerRecord(1, {127}, {0})}));
  return parts;
}

// Its frames of one channel step by `frame_step_ms`, its main network sees one of them every 255,
// and its gain control ramps every `ramp_step_ms` and looks `buffer_ms` ahead. At a rate whose
// samples in a step wrap past 32 bits to 64, its frames are the frontend's cheapest for a sample.
inline LoudnessModel GainControlLoudnessModel(uint32_t frame_step_ms, uint32_t ramp_step_ms,
                                              float buffer_ms) {
  constexpr int32_t kStep = 255;
  LoudnessModel parts;
  parts.frontend.U32(1, frame_step_ms).U32(2, frame_step_ms).I32(6, kStep);
  parts.frontend.Record(7, RecordBuilder().I32(2, 1).F32(3, 7000).F32(4, 100).I32(5, 64));
  parts.frontend.Record(9, RecordBuilder().U32(1, 1).F32(5, buffer_ms).U32(6, ramp_step_ms));
  parts.config.Record(10, Window(1, 1, kStep - 1));
  parts.root.Record(2, NnModelRecord({NnSumLayerRecord(1, 1), NnLayerRecord(1, {127}, {0})}));
  return parts;
}

// Its networks see a window every `stacker_step` frames of `frame_step_ms`, and the main one looks
// back over all of them.
inline RecordBuilder LongStepLoudnessModel(uint32_t frame_step_ms, int32_t stacker_step) {
  LoudnessModel parts;
  parts.frontend.U32(1, frame_step_ms).U32(2, frame_step_ms).I32(6, stacker_step);
  parts.config.Record(10, Window(1, 1, stacker_step - 1));
  return parts.Root();
}

}  // namespace test
