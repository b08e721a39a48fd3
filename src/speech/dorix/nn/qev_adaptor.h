// The speech core's only way into the inference engine: two opaque handles and flat functions, none
// of which throws. A model must outlive every inference object made from it.

#pragma once

#include <cstddef>
#include <cstdint>

namespace dorix {

struct QevModel;
struct QevInference;

// Copies what it needs, and takes no more than `max_bytes` for it: the loader refuses a description
// before it would. Null when the description cannot be read or upgraded, or is too large, which the
// engine logs, or when memory runs out.
QevModel* QevModelLoadFromBuffer(const uint8_t* data, size_t size, int64_t max_bytes);
void QevModelFree(QevModel* model);

// Values per frame.
uint16_t QevModelInputSize(const QevModel* model);
uint16_t QevModelOutputSize(const QevModel* model);

// The most memory that the model holds, its copies of the description's arrays included.
int64_t QevModelBytes(const QevModel* model);

// What an inference object of one batch, thread and frame would cost; 0 if it cannot be built.
int64_t QevModelInferenceBytes(const QevModel* model);
int64_t QevModelOperations(const QevModel* model);

// Null when the network cannot be built, which the engine logs, or when memory runs out.
QevInference* QevInferenceCreate(const QevModel* model, int32_t max_batch_size, int32_t num_threads,
                                 int32_t num_frames);
void QevInferenceFree(QevInference* inference);

// As the methods of qev::Inference.
bool QevInferenceCompute(QevInference* inference);
void QevInferenceResetState(QevInference* inference);
float* QevInferenceGetInputBuffer(QevInference* inference, int32_t index);
const float* QevInferenceGetOutputBuffer(QevInference* inference, int32_t index);

}  // namespace dorix
