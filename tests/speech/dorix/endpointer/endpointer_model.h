// A small endpointer model in parts that a test can change: 10 ms frames of 8 channels in windows
// of 3, and a network that reads `network_inputs` values and gives one output.

#pragma once

#include <cstdint>

#include "support/record_builder.h"
#include "support/small_networks.h"

namespace test {

struct EndpointerModel {
  RecordBuilder frontend;
  RecordBuilder machine;
  uint32_t network_inputs = 24;

  EndpointerModel() {
    const RecordBuilder filterbank = RecordBuilder().I32(2, 8).F32(3, 4000).F32(4, 100).I32(5, 64);
    frontend.U32(1, 10).U32(2, 25).F32(3, 0).I32(4, 1).I32(5, 1).Record(7, filterbank);
  }

  RecordBuilder Root() const {
    const RecordBuilder config =
        RecordBuilder().F32(1, 0.5F).Record(4, frontend).Record(5, machine);
    // The first layer only takes the inputs, and the second sums nothing.
    const RecordBuilder network =
        NnModelRecord({NnLayerRecord(network_inputs, {}, {}), NnSumLayerRecord(8, 1)});
    return RecordBuilder::Root(0x2525, 0).Record(1, config).Record(2, network);
  }
};

}  // namespace test
