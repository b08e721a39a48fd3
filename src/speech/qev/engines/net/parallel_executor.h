#pragma once

#include <cstdint>
#include <memory>

#include "speech/kerlo3/core/threadpool.h"
#include "speech/qev/engines/net/layer.h"

namespace qev {

// Drives a layer through its frames and stages, with each stage split into one shard per thread.
// The calling thread is one of them, so with one thread there is no pool and no allocation.
class ParallelExecutor {
 public:
  explicit ParallelExecutor(int32_t num_threads);

  // Ends by making the layer forget its inputs, also when it throws std::bad_alloc.
  void RunLayer(int32_t num_frames, Layer* layer, int32_t batch_count, const int32_t* batch_flags);

 private:
  // Returns once every shard has ended.
  void RunShards(Layer* layer, int32_t stage, const Step& last_shard);

  int32_t num_threads_;
  std::unique_ptr<kerlo::ThreadPool> pool_;
};

}  // namespace qev
