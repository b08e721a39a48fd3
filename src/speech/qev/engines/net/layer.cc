/*
 * Handles the storage side of a layer: it declares memory and step costs to the plan while being
 * constructed, later receives a state block, and hands out matrix views into it. The output buffer
 * belongs to the layer but gets its memory from the plan, whereas the state lies in a block that
 * the caller provides. Resets write to both, so the output must be allocated before SetStateBuffer
 * is called on a layer with state.
 */
#include "speech/qev/engines/net/layer.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "base/check.h"

namespace qev {
namespace {

// Estimates of what a layer takes beside its buffers, which is most of a network of tiny layers.
constexpr int64_t kBytesPerLayer = 1024;
constexpr int64_t kBytesPerConnection = 32;

}  // namespace

Layer::Layer(int32_t input_size, int32_t output_size, const WeightedLayerConfig& config,
             const LayerSetup& setup)
    : LayerData(input_size, output_size, config, setup.record),
      id_(setup.record.id),
      layer_mode_(setup.record.layer_mode),
      max_batch_size_(setup.max_batch_size),
      num_frames_(setup.num_frames) {
  CHECK(0 < setup.max_batch_size);
  const int32_t connections = config.n_input_connections + setup.record.n_connections;
  setup.plan->CountBytes(kBytesPerLayer + kBytesPerConnection * connections);
  setup.plan->ReservePerFrame(&output_, {max_batch_size_, output_size});
  // Even a layer without inputs writes and activates its output.
  setup.plan->CountSteps(1, 0, output_size);
}

void Layer::SetNumFrames(int32_t num_frames, bool reset_state) {
  // Set before the reset, which clears the output for the new number of frames.
  num_frames_ = num_frames;
  if (reset_state) ResetState();
}

int64_t Layer::BytesOf(const StateArray& state) const {
  // A width of 3 with 2 batches takes 3 * 2 * 4 = 24 bytes, rounded up to 32, so that the next
  // array starts aligned too.
  return RoundUp(CappedProduct({state.width, max_batch_size_, sizeof(float)}), 16);
}

int64_t Layer::GetStateSize() const {
  int64_t bytes = 0;
  for (const StateArray& state : states_) bytes += BytesOf(state);
  return bytes;
}

void Layer::SetStateBuffer(uint8_t* block) {
  for (StateArray& state : states_) {
    state.data = reinterpret_cast<float*>(block);
    block += BytesOf(state);
  }
  ResetState();
}

void Layer::ResetState() {
  if (!IsStateful()) return;
  for (const StateArray& state : states_) {
    CHECK(state.data != nullptr);
    std::fill_n(state.data, BytesOf(state) / sizeof(float), 0.0f);
  }
  std::fill_n(output_.data(), FrameOffset(num_frames_, output_size()), 0.0f);
}

void Layer::ResetBatchState(int32_t index) {
  CHECK(0 <= index);
  CHECK(max_batch_size_ > index);
  if (!IsStateful()) return;
  for (const StateArray& state : states_) {
    std::fill_n(state.data + index * state.width, state.width, 0.0f);
  }
  for (int32_t frame = 0; frame < num_frames_; ++frame) {
    // With 3 batches and an output width of 4, frame 2 starts at value 24 and the row of batch 1
    // at 28.
    float* const rows = output_.data() + FrameOffset(frame, output_size());
    std::fill_n(rows + index * output_size(), output_size(), 0.0f);
  }
}

MatrixView Layer::GetState(int32_t array, const Step& step) const {
  const StateArray& state = states_[array];
  return DenseView(state.data, step.batch_count, static_cast<int32_t>(state.width));
}

void Layer::UnexpectedStage(int32_t stage) { LOG(FATAL) << "Unexpected stage index: " << stage; }

}  // namespace qev
