/*
 * Runs a layer frame by frame and, within a frame, stage by stage. RunLayer describes the last
 * shard of each frame in a Step, and RunShards copies it under lower shard numbers for the pool
 * while the calling thread computes the last one itself. A stage starts after the shards of the
 * one before have ended, so it may read what they wrote.
 */
#include "speech/qev/engines/net/parallel_executor.h"

#include <functional>
#include <utility>
#include <vector>

#include "absl/cleanup/cleanup.h"
#include "base/check.h"

namespace qev {
namespace {

class ShardedLayerCompute : public kerlo::Runnable {
 public:
  explicit ShardedLayerCompute(std::function<void()> fn_perform_compute)
      : fn_perform_compute_(std::move(fn_perform_compute)) {}

  Status Run() override {
    fn_perform_compute_();
    return Status(SUCCESS);
  }

 private:
  std::function<void()> fn_perform_compute_;
};

}  // namespace

ParallelExecutor::ParallelExecutor(int32_t num_threads) : num_threads_(num_threads) {
  // With one thread pool_ stays null, and RunShards does not touch it: the last shard is then
  // number 0, so its loop is empty.
  if (num_threads < 2) return;
  pool_ = std::make_unique<kerlo::ThreadPool>(num_threads - 1, /*create_now=*/true);
  CHECK_EQ(SUCCESS, pool_->Start());
}

void ParallelExecutor::RunLayer(int32_t num_frames, Layer* layer, int32_t batch_count,
                                const int32_t* batch_flags) {
  // Also when a shard cannot be scheduled, or the next walk would run the layer on what it kept.
  const absl::Cleanup clear_inputs = [layer] { layer->ClearInputs(); };
  const bool reversed = (layer->GetLayerMode() & kReverseFramesMode) != 0;
  for (int32_t t = 0; t < num_frames; ++t) {
    // A reversed layer starts at the end: of 5 frames, t = 0 computes frame 4 and t = 4 computes
    // frame 0.
    const Step last_shard{batch_count, batch_flags, num_threads_ - 1, num_threads_,
                          reversed ? num_frames - 1 - t : t};
    for (int32_t stage = 0; stage < layer->GetNumStages(); ++stage) {
      RunShards(layer, stage, last_shard);
    }
  }
}

void ParallelExecutor::RunShards(Layer* layer, int32_t stage, const Step& last_shard) {
  std::vector<std::unique_ptr<kerlo::Future>> futures(last_shard.shard);
  int32_t scheduled = 0;
  // The workers use the futures, so they are waited for even when an allocation throws.
  const absl::Cleanup wait_for_scheduled = [&] {
    // The count goes up after a shard is handed over, so a future that is still null or has no
    // work is not waited for.
    for (int32_t i = 0; i < scheduled; ++i) CHECK_EQ(SUCCESS, futures[i]->Wait());
  };
  for (int32_t i = 0; i < last_shard.shard; ++i, ++scheduled) {
    Step step = last_shard;
    step.shard = i;
    // Captures copies, since step ends with this turn of the loop while a worker may still need
    // it.
    const auto fn_perform_compute = [=] { layer->ComputeStage(stage, step); };
    futures[i] = std::make_unique<kerlo::Future>();
    // clang-format off
    CHECK_EQ(SUCCESS, pool_->ScheduleWithFuture(
        new ShardedLayerCompute(fn_perform_compute), futures[i].get()));
    // clang-format on
  }
  layer->ComputeStage(stage, last_shard);
}

}  // namespace qev
