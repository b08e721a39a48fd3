#include "speech/dorix/verifier/speaker_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "support/files.h"
#include "support/log_capture.h"

namespace dorix {
namespace {

using testing::EndsWith;
using testing::StartsWith;

DeepVerifierSpeakerModel ModelOf(std::vector<int8_t>& activations) {
  std::iota(activations.begin(), activations.end(), int8_t{-3});
  const auto size = static_cast<uint32_t>(activations.size());
  return {0x0102030405060708, 300, 70000, size, activations.data(), kDvectorLast};
}

TEST(SpeakerModel, ReadsBackWhatWasWrittenAtAnyOffset) {
  const struct {
    size_t activations, start, size;
  } cases[] = {{0, 0, 28}, {0, 3, 28}, {13, 0, 50}, {13, 6, 44}, {64, 0, 98}, {64, 3, 95}};
  for (const auto& [count, start, size] : cases) {
    SCOPED_TRACE(testing::Message() << count << " activations at " << start);
    std::vector<int8_t> activations(count);
    const DeepVerifierSpeakerModel model = ModelOf(activations);
    EXPECT_EQ(DeepVerifierSpeakerModelSize(&model, start), size);

    test::Bytes bytes(start + size);
    ByteBuffer buffer = {bytes.data(), bytes.size(), start};
    ASSERT_TRUE(DeepVerifierSpeakerModelWrite(&model, &buffer));
    EXPECT_EQ(buffer.pos, bytes.size());

    buffer.pos = start;
    DeepVerifierSpeakerModel read;
    bool ok = false;
    MemoryArena no_memory = MemoryArenaFromBuffer(nullptr, 0);
    ASSERT_NE(DeepVerifierSpeakerModelRead(&buffer, &read, &ok, &no_memory), nullptr);
    EXPECT_EQ(std::tie(read.verifier_id, read.magnitude, read.train_count, read.dvector_type),
              std::tie(model.verifier_id, model.magnitude, model.train_count, model.dvector_type));
    EXPECT_EQ(std::vector(read.activations, read.activations + read.activations_size), activations);
  }
}

TEST(SpeakerModel, WriterSaysWhatDidNotFit) {
  std::vector<int8_t> activations(13);
  DeepVerifierSpeakerModel model = ModelOf(activations);
  const auto complaint = [&](size_t size) {
    test::Bytes bytes(size);
    ByteBuffer buffer = {bytes.data(), size, 0};
    const test::LogCapture log;
    EXPECT_FALSE(DeepVerifierSpeakerModelWrite(&model, &buffer));
    return log.text();
  };
  const std::pair<size_t, const char*> cases[] = {
      {0, "Failed to write DeepVerifierSpeakerModel num_fields.\n"},
      {2, "Failed to write DeepVerifierSpeakerModel's version number.\n"},
      {12, "Failed to write magnitude's field id\n"},
      {44, "Failed to write DeepVerifierSpeakerModel.activations\n"},
      {47, "Failed to write padding for DeepVerifierSpeakerModel.activations\n"},
      {49, "Failed to write DeepVerifierSpeakerModel.dvector_type\n"},
  };
  for (const auto& [size, line] : cases) {
    EXPECT_THAT(complaint(size), AllOf(StartsWith("out of memory!"), EndsWith(line)));
  }
  model.dvector_type = static_cast<DvectorType>(256);
  EXPECT_EQ(complaint(50),
            "Storage type for DeepVerifierSpeakerModel.dvector_type is not large enough.");
}

}  // namespace
}  // namespace dorix
