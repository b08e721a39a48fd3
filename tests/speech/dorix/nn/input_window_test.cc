/*
 * Checks how windows over a ring of feature frames are set up, gathered into a network's input and
 * refused when they reach too far. The ring holds its own positions, so the expected values show
 * directly which samples were read. Window allocates from the configuration, and Gather then
 * places a cursor on the ring, optionally some frames back, and copies one window out.
 */
#include "speech/dorix/nn/input_window.h"

#include <gmock/gmock.h>

#include <numeric>

#include "speech/dorix/nn/input_window_cursor.h"
#include "support/files.h"

namespace dorix {
namespace {

using ::testing::ElementsAre;

constexpr int32_t kChannels = 4;

// A stacker of 6 frames whose values are their own positions, read from frame 3, with the
// reference frame at 5.
class InputWindows : public ::testing::Test {
 protected:
  InputWindows() {
    std::iota(std::begin(ring_), std::end(ring_), 0);
    // Allocation reads the channels and the left context from config_ and gathering gets them from
    // data_, so both must hold the same values.
    config_.filterbank_config.channels = data_.filterbank_data.num_channels = kChannels;
    config_.stacker_left_context = data_.stacker_left_context = 2;
    config_.stacker_right_context = 1;
    state_.stacker_cb.data = ring_;
    state_.stacker_cb.capacity = std::size(ring_);
    // The index counts samples, not frames: frame 3 starts at 12, and the left context of 2 puts
    // the reference at frame 5.
    state_.stacker_cb.read_index = 3 * kChannels;
  }

  const InputWindow* Window(InputWindowParams params, PatchGeometry patch = {}) {
    const InputWindowConfig config = {params};
    return InputWindowAlloc(&config, &config_, patch, nullptr, &arena_);
  }

  // What the gather leaves alone is -1.
  test::Samples Gather(const InputWindow* window, int32_t index = 0, int32_t frames_back = 0) {
    InputWindowCursor cursor;
    InputWindowCursorInit(window, &data_, &state_, frames_back, &cursor);
    test::Samples out(InputWindowGatherSize(*window, kChannels), -1);
    InputWindowGather(&cursor, index, out.data());
    return out;
  }

  int16_t ring_[6 * kChannels];
  FrontendConfig config_;
  FrontendData data_;
  FrontendState state_;
  MemoryArena arena_;
};

TEST_F(InputWindows, PlainWindowsWrapAroundTheRingBothWays) {
  // Without a configuration the window is the whole stacker: frames 3, 4 and 5 and, past the end
  // of the ring, frame 0.
  EXPECT_THAT(Gather(InputWindowAlloc(nullptr, &config_, {}, nullptr, &arena_)),
              ElementsAre(12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 0, 1, 2, 3));
  // Three windows lie 2 frames apart, one of them before the reference, so they sit at frames 3, 5
  // and 7. The last wraps to frame 1, and going 4 back from frame 3 wraps to frame 5.
  const InputWindow* strided = Window({0, 0, 2, 1, 3});
  EXPECT_THAT(Gather(strided, 0), ElementsAre(12, 13, 14, 15));
  EXPECT_THAT(Gather(strided, 2), ElementsAre(4, 5, 6, 7));
  EXPECT_THAT(Gather(strided, 0, 4), ElementsAre(20, 21, 22, 23));
}

TEST_F(InputWindows, PatchesArePaddedOrCutIntoColumnsOrLeftOut) {
  constexpr int16_t _ = -1;
  // A patch holds two channels of two frames and is padded to 8 samples: 12, 13, 16, 17 are
  // channels 0 and 1 of frames 3 and 4. The patch with channels 2 and 3 follows before the frames
  // move on.
  EXPECT_THAT(Gather(Window({2, 1}, {2, 2, 2, 2})),
              ElementsAre(12, 13, 16, 17, _, _, _, _, 14, 15, 18, 19, _, _, _, _,  //
                          20, 21, 0, 1, _, _, _, _, 22, 23, 2, 3, _, _, _, _));
  // The window has two frames, 5 and 0, and each channel becomes a patch of its own: 20 and 0
  // belong to channel 0.
  EXPECT_THAT(Gather(Window({0, 1}, {2, 3, 1, 1})),
              ElementsAre(20, 0, _, _, _, _, _, _, 21, 1, _, _, _, _, _, _,  //
                          22, 2, _, _, _, _, _, _, 23, 3, _, _, _, _, _, _));
  // These geometries give a gather size of 0, but the window itself is allocated, since Gather
  // dereferences it.
  EXPECT_THAT(Gather(Window({2, 1}, {2, 2, 1, 2})), ElementsAre());
  EXPECT_THAT(Gather(Window({2, 1}, {4, 0, 4, 0})), ElementsAre());
}

TEST_F(InputWindows, ContextsHoldEveryWindow) {
  const InputWindow* windows[] = {Window({5, 2, 2, 1, 3}), Window({8, 0})};
  int32_t left = 0;
  int32_t right = 0;
  InputWindowsMaxContext(windows, 2, &left, &right);
  // The first window reaches 5 + 1 * 2 = 7 frames back and 2 + 1 * 2 = 4 ahead, and the second
  // reaches 8 back, so the maxima come from different windows.
  EXPECT_EQ(std::pair(left, right), std::pair(8, 4));
  InputWindowsMaxContext(windows, 0, &left, &right);
  // No windows at all give -1, which sets them apart from windows with a context of 0.
  EXPECT_EQ(std::pair(left, right), std::pair(-1, -1));
}

TEST_F(InputWindows, RefusesWhatCannotBeAddressed) {
  // The first two are too wide on one side. The next two put a window 1 << 32 frames away, beyond
  // 32 bits. An offset of 1 << 29 frames still fits, but times 4 channels it is 1 << 31 samples,
  // one more than an int32_t holds.
  const InputWindowParams cases[] = {
      {0x8000, 0},
      {0, 0xFFFF},
      {0, 0, 1 << 16, 1 << 16, 1},
      {0, 0, 1 << 16, 0, (1 << 16) + 1},
      {0, 0, 1 << 29, 1, 1},
      {0, 0, INT32_MAX, 0x80000000, INT32_MAX},
  };
  for (const InputWindowParams& params : cases)
    EXPECT_EQ(Window(params), nullptr) << &params - cases;
}

}  // namespace
}  // namespace dorix
