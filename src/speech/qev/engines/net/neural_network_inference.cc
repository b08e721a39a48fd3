/*
 * Runs a network on one or more batches of input. Init adds the layers and plans the buffers,
 * Allocate then takes the memory and gives each layer its slice of the state, and from there
 * callers fill input buffers, call Compute and read the output. Callers see the frames of one
 * batch together while layers see the batches of one frame together, so with several batches the
 * data is rearranged on the way in and out. With one batch the two layouts are the same, and the
 * layers read the caller's buffer directly.
 */
#include "speech/qev/engines/net/neural_network_inference.h"

#include <algorithm>
#include <utility>

#include "base/check.h"
#include "speech/qev/engines/net/layer_factory.h"
#include "speech/qev/utils/matrix_kernels.h"

namespace qev {
namespace {

bool OutOfMemory(const char* what) {
  LOG(ERROR) << "Unable to allocate inference " << what << ".";
  return false;
}

// The blocks of memory that a run of a layer reaches on lines of their own: the layer's object, its
// record, its kind's record, its lists of inputs and of outputs, its biases and its node in the map
// of layers; each buffer that it declares, its slice of the network's state, and each input's
// matrix.
int64_t BlocksOf(const Layer& layer, size_t declared_buffers) {
  constexpr int64_t kBlocksOfEachLayer = 7;
  // A stateful layer with 2 declared buffers and 3 inputs counts 7 + 2 + 1 + 3 = 13 blocks.
  return kBlocksOfEachLayer + static_cast<int64_t>(declared_buffers) +
         (layer.IsStateful() ? 1 : 0) + static_cast<int64_t>(layer.GetInputIds().size());
}

}  // namespace

NeuralNetworkInference::NeuralNetworkInference(int32_t max_batch_size, int32_t num_threads,
                                               int32_t num_frames)
    : max_batch_size_(max_batch_size),
      num_threads_(num_threads),
      max_num_frames_(num_frames),
      num_frames_(num_frames),
      executor_(num_threads) {}

LayerData* NeuralNetworkInference::AddLayer(const LayerConfig& record) {
  const LayerFactory* const factory =
      ChooseLayerFactory(GetLayerFactories(record.config_type), record);
  if (factory == nullptr) return nullptr;
  // Taken before Create, so that the difference afterwards is what this layer declared.
  const size_t buffers = plan_.declared_buffers();
  auto layer = factory->Create({record, max_batch_size_, num_frames_, num_threads_, &plan_});
  if (layer == nullptr) return nullptr;
  // Here, whatever the factory, so that every layer declares its blocks in the order of storage.
  plan_.CountLayerBlocks(BlocksOf(*layer, plan_.declared_buffers() - buffers));
  return graph_.Add(std::move(layer));
}

void NeuralNetworkInference::ReserveBuffers() {
  plan_.Reserve(&batch_has_input_, {max_batch_size_});
  plan_.ReservePerFrame(&input_buffer_, {max_batch_size_, GetInputSize()});
  if (max_batch_size_ > 1) {
    plan_.ReservePerFrame(&interleaved_input_, {max_batch_size_, GetInputSize()});
    plan_.ReservePerFrame(&deinterleaved_output_, {max_batch_size_, GetOutputSize()});
  }
  for (const auto& [id, layer] : graph_.layers()) state_size_ += layer->GetStateSize();
  plan_.Reserve(&state_, {state_size_});
}

bool NeuralNetworkInference::Finalize() {
  // Connect comes first, as RunOrder relies on every receiver being present.
  if (!graph_.Connect(GetInputSize(), GetOutputSize())) return false;
  ReserveBuffers();
  plan_.CountScatteredLayers(graph_.RunOrder());
  return true;
}

bool NeuralNetworkInference::Allocate() {
  if (!plan_.Fits(num_frames_)) return false;
  if (!ResourcePlan::AllocateEarly(&state_)) return OutOfMemory("state");
  if (!plan_.Allocate(num_frames_)) return OutOfMemory("buffers");

  uint8_t* cursor = state_.data();
  for (const auto& [id, layer] : graph_.layers()) {
    // The buffers must exist by now, because this resets the layer, and a stateful one then writes
    // its output. Sizes are multiples of 16: layers of 32, 0 and 48 bytes get offsets 0, 32 and
    // 32, and each slice keeps the alignment of the block.
    layer->SetStateBuffer(cursor);
    cursor += layer->GetStateSize();
  }
  return true;
}

bool NeuralNetworkInference::IsStateful() const {
  return std::any_of(graph_.layers().begin(), graph_.layers().end(),
                     [](const auto& entry) { return entry.second->IsStateful(); });
}

uint8_t* NeuralNetworkInference::GetState(int32_t* size) {
  *size = static_cast<int32_t>(state_size_);
  return state_.data();
}

void NeuralNetworkInference::ResetState() {
  for (const auto& [id, layer] : graph_.layers()) layer->ResetState();
}

void NeuralNetworkInference::ResetBatchState(int32_t index) {
  if (!CheckBatchIndex(index)) return;
  for (const auto& [id, layer] : graph_.layers()) layer->ResetBatchState(index);
}

bool NeuralNetworkInference::CheckBatchIndex(int32_t index) const {
  return REQUIRE(0 <= index) && REQUIRE(max_batch_size_ > index);
}

MatrixView NeuralNetworkInference::CallerFrames(float* block, int32_t index, int32_t width) const {
  // With a width of 4 and 10 frames, batch 2 starts at value 80. The width is widened to 64 bits
  // first, so that the product does not overflow 32 bits.
  return DenseView(block + int64_t{width} * num_frames_ * index, num_frames_, width);
}

template <typename Float>
BasicMatrixView<Float> NeuralNetworkInference::LayerFrames(Float* block, int32_t index,
                                                           int32_t width) const {
  // Without frames the block has no row to point at.
  if (num_frames_ == 0) return {};
  // With 3 batches of width 4, batch 2 starts at value 8 and its next frame lies 12 values
  // further, at 20.
  return {block + index * width, num_frames_, width, max_batch_size_ * width};
}

void NeuralNetworkInference::ClearBatchInputs() {
  std::fill_n(batch_has_input_.data(), max_batch_size_, 0);
  num_active_batches_ = 0;
}

float* NeuralNetworkInference::GetInputBuffer(int32_t index) {
  if (!CheckBatchIndex(index)) return nullptr;
  // Asking for the buffer already marks the batch as having input, whether or not the caller then
  // writes to it.
  batch_has_input_.data()[index] = 1;
  // Asking for batches 0 and 3 after a clear gives 4, while the flags of 1 and 2 stay 0.
  num_active_batches_ = std::max(num_active_batches_, index + 1);
  return CallerFrames(input_buffer_.data(), index, GetInputSize()).data;
}

float* NeuralNetworkInference::GetLayerBuffer(const char* name, int32_t* size) {
  LayerData* const layer = GetLayerData(name);
  return layer != nullptr ? layer->GetBuffer(size) : nullptr;
}

const float* NeuralNetworkInference::GetOutputBuffer(int32_t index) {
  if (!CheckBatchIndex(index)) return nullptr;
  const float* const output = graph_.output_layer().GetOutput();
  if (max_batch_size_ == 1) return output;
  const MatrixView frames = CallerFrames(deinterleaved_output_.data(), index, GetOutputSize());
  // The copy is made at each call, so after another Compute the caller must ask again for this
  // batch to see its new results.
  MatrixCopy(LayerFrames(output, index, GetOutputSize()), frames);
  return frames.data;
}

const float* NeuralNetworkInference::GetOutputBuffer(const char* name, int32_t index,
                                                     int32_t* size) {
  if (max_batch_size_ != 1) {
    LOG(ERROR)
        << "The GetOutputBuffer by layer name API is only available for single batch inferences.";
    return nullptr;
  }
  // The name is looked up first because an unknown one gives the id -1, which at() below would
  // either fail to find or take for a real layer.
  if (index != 0 || GetLayerData(name) == nullptr) return nullptr;
  const Layer& layer = *graph_.layers().at(GetLayerId(name));
  *size = layer.output_size();
  return layer.GetOutput();
}

bool NeuralNetworkInference::SetNumFrames(int32_t num_frames, bool reset_state) {
  if (!REQUIRE(num_frames >= 0)) return false;
  const int32_t capacity = std::max(num_frames, max_num_frames_);
  // For a network created with 100 frames, 50 leaves the buffers alone, 150 grows them, and a
  // later 80 brings them back to 100.
  if (capacity != std::max(num_frames_, max_num_frames_)) {
    if (!plan_.Fits(capacity)) return false;
    if (!plan_.Resize(capacity)) return OutOfMemory("buffers");
    // What a layer has received for the next walk lay in the old buffers.
    for (const auto& [id, layer] : graph_.layers()) layer->ClearInputs();
  }
  num_frames_ = num_frames;
  for (const auto& [id, layer] : graph_.layers()) layer->SetNumFrames(num_frames, reset_state);
  return true;
}

const float* NeuralNetworkInference::InterleaveInputs() {
  for (int32_t index = 0; index < max_batch_size_; ++index) {
    MatrixCopy(CallerFrames(input_buffer_.data(), index, GetInputSize()),
               LayerFrames(interleaved_input_.data(), index, GetInputSize()));
  }
  return interleaved_input_.data();
}

bool NeuralNetworkInference::Compute() {
  // Without input the walk is skipped and this still succeeds, with the outputs left as they were.
  if (num_active_batches_ == 0) return true;
  graph_.Walk(max_batch_size_ == 1 ? input_buffer_.data() : InterleaveInputs(), [&](Layer* layer) {
    executor_.RunLayer(num_frames_, layer, num_active_batches_, batch_has_input_.data());
  });
  return true;
}

}  // namespace qev
