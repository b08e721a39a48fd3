#include "speech/qev/engines/net/parallel_executor.h"

#include <vector>

#include "absl/cleanup/cleanup.h"
#include "base/check.h"

namespace qev {
namespace {

class ShardedLayerCompute : public kerlo::Runnable {
 public:
  ShardedLayerCompute(Layer* layer, int32_t stage, const Step& step)
      : layer_(layer), stage_(stage), step_(step) {}

  Status Run() override {
    layer_->ComputeStage(stage_, step_);
    return Status(SUCCESS);
  }

 private:
  Layer* layer_;
  int32_t stage_;
  Step step_;
};

}  // namespace

ParallelExecutor::ParallelExecutor(int32_t num_threads) : num_threads_(num_threads) {
  if (num_threads < 2) return;
  pool_ = std::make_unique<kerlo::ThreadPool>(num_threads - 1, /*create_now=*/true);
  CHECK_EQ(SUCCESS, pool_->Start());
}

void ParallelExecutor::RunLayer(int32_t num_frames, Layer* layer, int32_t batch_count,
                                const int32_t* batch_flags) {
  const bool reversed = (layer->GetLayerMode() & kReverseFramesMode) != 0;
  for (int32_t t = 0; t < num_frames; ++t) {
    const Step last_shard{batch_count, batch_flags, num_threads_ - 1, num_threads_,
                          reversed ? num_frames - 1 - t : t};
    for (int32_t stage = 0; stage < layer->GetNumStages(); ++stage) {
      RunShards(layer, stage, last_shard);
    }
  }
  layer->ClearInputs();
}

void ParallelExecutor::RunShards(Layer* layer, int32_t stage, const Step& last_shard) {
  std::vector<kerlo::Future> futures(num_threads_ - 1);
  Step step = last_shard;
  step.shard = 0;
  // The workers use the futures, so they are waited for even when an allocation throws.
  const absl::Cleanup wait_for_scheduled = [&] {
    for (int32_t i = 0; i < step.shard; ++i) CHECK_EQ(SUCCESS, futures[i].Wait());
  };
  for (; !step.IsLastShard(); ++step.shard) {
    CHECK_EQ(SUCCESS, pool_->ScheduleWithFuture(new ShardedLayerCompute(layer, stage, step),
                                                &futures[step.shard]));
  }
  layer->ComputeStage(stage, step);
}

}  // namespace qev
