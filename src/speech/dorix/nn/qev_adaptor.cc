/*
 * Wraps the inference engine in two heap handles, one for a loaded network and one for a running
 * instance. Both are made by one helper that turns a failed fill or exhausted memory into null.
 * Loading parses the description under a byte budget and measures the cost once, so the later
 * queries just read stored numbers. An instance is created from the model's own configuration, and
 * the remaining calls pass straight through to it.
 */
#include "speech/dorix/nn/qev_adaptor.h"

#include <algorithm>
#include <memory>
#include <new>

#include "speech/dorix/data/buffer_input_stream.h"
#include "speech/qev/engines/net/inference.h"
#include "speech/qev/network_config_loader.h"
#include "speech/qev/primitive_array.h"

namespace dorix {

struct QevModel {
  qev::NeuralNetworkConfig config;
  // Holds just what this model was charged, without the advance that its loading adds to the
  // stream's count.
  int64_t record_bytes = 0;
  qev::NetworkCost cost;
};

struct QevInference {
  std::unique_ptr<qev::Inference> network;
};

namespace {

// The engine throws when memory runs out, whereas the core returns null.
template <typename Handle, typename Fill>
Handle* NewHandle(Fill fill) {
  try {
    auto handle = std::make_unique<Handle>();
    // Until `release` the handle is still owned here, so a refusal or an exception frees whatever
    // the fill had built.
    return fill(*handle) ? handle.release() : nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

QevModel* QevModelLoadFromBuffer(const uint8_t* data, size_t size, int64_t max_bytes) {
  if (data == nullptr || size == 0) return nullptr;
  return NewHandle<QevModel>([&](QevModel& model) {
    speech_data::BufferInputStream stream(data, size);
    // What the caller has no room for is charged in advance, so that the loader stops at the room.
    const int64_t no_room =
        qev::kMaxRecordBytes - std::clamp<int64_t>(max_bytes, 0, qev::kMaxRecordBytes);
    // If the limit were 1000 and the caller had room for 300, the count would start at 700. A
    // record that takes 120 ends at 820, and 120 is kept. A negative `max_bytes` is clamped to no
    // room at all.
    stream.record_bytes = no_room;
    if (qev::CreateLoader(&model.config)->Load(&stream) != qev::LOAD_OK) return false;
    model.record_bytes = stream.record_bytes - no_room;
    // A network that cannot be built still loads: a model file may hold one that never runs.
    model.cost = qev::MeasureNetwork(model.config).value_or(qev::NetworkCost{});
    return true;
  });
}

void QevModelFree(QevModel* model) { delete model; }

uint16_t QevModelInputSize(const QevModel* model) { return model->config.n_inputs; }
uint16_t QevModelOutputSize(const QevModel* model) { return model->config.n_outputs; }

int64_t QevModelBytes(const QevModel* model) { return model->record_bytes; }
int64_t QevModelInferenceBytes(const QevModel* model) { return model->cost.bytes; }
int64_t QevModelOperations(const QevModel* model) { return model->cost.operations; }

QevInference* QevInferenceCreate(const QevModel* model, int32_t max_batch_size, int32_t num_threads,
                                 int32_t num_frames) {
  return NewHandle<QevInference>([&](QevInference& inference) {
    inference.network =
        qev::CreateInference(&model->config, max_batch_size, num_threads, num_frames);
    // A handle never leaves here without a network, which is why the functions below use `network`
    // unchecked. They do need a handle that is not null.
    return inference.network != nullptr;
  });
}

void QevInferenceFree(QevInference* inference) { delete inference; }

bool QevInferenceCompute(QevInference* inference) { return inference->network->Compute(); }

void QevInferenceResetState(QevInference* inference) { inference->network->ResetState(); }

float* QevInferenceGetInputBuffer(QevInference* inference, int32_t index) {
  return inference->network->GetInputBuffer(index);
}

const float* QevInferenceGetOutputBuffer(QevInference* inference, int32_t index) {
  return inference->network->GetOutputBuffer(index);
}

}  // namespace dorix
