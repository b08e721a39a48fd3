/*
 * Runs a network on the inference engine behind the usual model and state structures.
 * NnQevModelAlloc loads the network and attaches its size and a release function to the arena;
 * NnQevStateAlloc does the same for an inference, which it creates from that network, so the model
 * has to come first. NnQevForward then turns integer input into floats, computes, and scales the
 * output into the accumulators.
 */
#include "speech/dorix/nn/embedded_network.h"

#include <utility>

#include "base/arithmetic.h"
#include "base/cost_limits.h"
#include "speech/dorix/nn/qev_adaptor.h"

namespace dorix {

bool NnQevModelAlloc(const NnModelConfig& config, NnModel* model, MemoryArena* arena) {
  // The description may take no more than the model's object has left.
  model->network = QevModelLoadFromBuffer(config.network, config.network_size,
                                          static_cast<int64_t>(MemoryArenaRoom(arena)));
  if (model->network == nullptr) return false;

  const auto release = [](void* owner) { NnModelRelease(static_cast<NnModel*>(owner)); };
  // Rounds the quotient up, so a remainder still counts as one whole operation.
  model->operations = RoundUp(QevModelOperations(model->network), kEngineOperationsPerOperation) /
                      kEngineOperationsPerOperation;
  if (config.num_layers != 2 || model->operations > kMaxOperationsPerFrame ||
      QevModelInferenceBytes(model->network) > kMaxObjectBytes ||
      !MemoryArenaAttach(arena, QevModelBytes(model->network), release, model) ||
      !NnModelLayersAlloc(model, arena)) {
    NnModelRelease(model);
    return false;
  }
  // The two layers stand for the ends of the network: the first gives the input's scale and size,
  // the second the output's.
  model->layers[0].scale = static_cast<int32_t>(config.layers[0].scale);
  model->layers[0].num_inputs = QevModelInputSize(model->network);
  model->layers[1].scale = static_cast<int32_t>(config.layers[1].scale);
  model->layers[1].num_outputs = QevModelOutputSize(model->network);
  return true;
}

void NnModelRelease(NnModel* model) {
  // Leaves null behind, so the network is not freed twice when a failed NnQevModelAlloc has
  // released it and the arena's release function runs later.
  if (model != nullptr) QevModelFree(std::exchange(model->network, nullptr));
}

bool NnQevStateAlloc(const NnModel& model, NnState* state, MemoryArena* arena) {
  const auto release = [](void* owner) { NnStateRelease(static_cast<NnState*>(owner)); };
  if (!MemoryArenaAttach(arena, QevModelInferenceBytes(model.network), release, state)) {
    return false;
  }
  // A trial only accounts for the inference's bytes and creates no inference.
  if (IsTrial(arena)) return true;
  state->inference =
      QevInferenceCreate(model.network, /*max_batch_size=*/1, /*num_threads=*/1, /*num_frames=*/1);
  return state->inference != nullptr;
}

void NnStateResetInference(NnState* state) {
  if (state != nullptr && state->inference != nullptr) QevInferenceResetState(state->inference);
}

void NnStateRelease(NnState* state) {
  if (state != nullptr) QevInferenceFree(std::exchange(state->inference, nullptr));
}

void NnQevForward(const int16_t* input, const NnModel& model, NnState& state) {
  const NnLayer& first = model.layers[0];
  float* engine_input = QevInferenceGetInputBuffer(state.inference, 0);
  for (uint32_t k = 0; k < first.num_inputs; ++k) {
    // An input of 300 with a scale of 200 becomes 1.5.
    engine_input[k] = static_cast<float>(input[k]) / static_cast<float>(first.scale);
  }
  QevInferenceCompute(state.inference);
  const float* engine_output = QevInferenceGetOutputBuffer(state.inference, 0);
  for (int32_t k = 0; k < state.num_outputs; ++k) {
    // Saturates because the scaled float may lie outside the range of int32_t.
    state.accumulators[k] = SaturateToInt32(engine_output[k] * model.output_scale);
  }
}

}  // namespace dorix
