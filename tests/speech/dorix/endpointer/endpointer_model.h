// A small endpointer model in parts that a test can change: 10 ms frames of 8 channels in windows
// of 3, one window for each frame, and a network that reads `network_inputs` values and gives one
// output.

#pragma once

#include <cstdint>
#include <optional>

#include "support/record_builder.h"
#include "support/small_networks.h"

namespace test {

struct EndpointerModel {
  static constexpr int32_t kChannels = 8;

  RecordBuilder frontend;
  RecordBuilder machine;
  uint32_t network_inputs = 3 * kChannels;
  std::optional<RecordBuilder> network;  // In place of the one that reads `network_inputs`.

  EndpointerModel() {
    RecordBuilder filterbank;
    filterbank.I32(2, kChannels).F32(3, 4000).F32(4, 100).I32(5, 64);
    frontend.U32(1, 10).U32(2, 25).F32(3, 0).I32(4, 1).I32(5, 1).I32(6, 1).Record(7, filterbank);
  }

  RecordBuilder Root() const {
    const RecordBuilder config =
        RecordBuilder().F32(1, 0.5F).Record(4, frontend).Record(5, machine);
    // Only the first layer reads the input, and it gives no outputs.
    const RecordBuilder reader =
        NnModelRecord({NnLayerRecord(network_inputs, {}, {}), NnSumLayerRecord(8, 1)});
    return RecordBuilder::Root(0x2525, 0).Record(1, config).Record(2, network.value_or(reader));
  }
};

// A window every `stacker_step` frames of `frame_step_ms`, which each window spans.
inline RecordBuilder LongStepEndpointerModel(uint32_t frame_step_ms, int32_t stacker_step) {
  EndpointerModel parts;
  parts.frontend.U32(1, frame_step_ms).U32(2, frame_step_ms);
  parts.frontend.I32(4, stacker_step - 1).I32(5, 0).I32(6, stacker_step);
  parts.network_inputs = stacker_step * EndpointerModel::kChannels;
  return parts.Root();
}

}  // namespace test
