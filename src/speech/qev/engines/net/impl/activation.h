// The activation functions that the layer kinds share.

#pragma once

#include "speech/qev/engines/net/layer.h"
#include "speech/qev/engines/net/resource_plan.h"
#include "speech/qev/engines/net/step.h"
#include "speech/qev/layer_configs.h"
#include "speech/qev/utils/matrix_view.h"

namespace qev {

// Each splits the rows of a frame over the shards, and transforms the active ones in place.
void ApplySigmoid(const Step& step, const MatrixView& out);
void ApplyTanh(const Step& step, const MatrixView& out);

// With `exponentiate` it is the softmax. `scratch` is as large as `out`.
void ApplyLogSoftmax(const Step& step, bool exponentiate, const MatrixView& out, float* scratch);

// A layer's activation. An unknown type is linear.
class Activation {
 public:
  Activation(ActivationFunctionType type, int32_t width, const LayerSetup& setup);

  // The rectifier is cheap enough to end the stage that sums. The others take one of their own.
  void RectifyIfAsked(const MatrixView& sums) const;
  bool HasOwnStage() const { return type_ == SIGMOID || type_ == TANH || IsSoftmax(); }

  // Applies any of them as a stage.
  void Apply(const Step& step, const MatrixView& out) const;

 private:
  bool IsSoftmax() const { return type_ == LOG_SOFTMAX || type_ == SOFTMAX; }

  ActivationFunctionType type_;
  Buffer<float> scratch_;
};

}  // namespace qev
