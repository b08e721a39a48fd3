#pragma once

#include <algorithm>
#include <cstdint>

#include "speech/qev/utils/matrix_view.h"

namespace qev {

// One shard's part in one stage of one frame. The shards of a stage run at the same time, so each
// writes only what is its own.
struct Step {
  int32_t batch_count;         // Batches from here on are never computed.
  const int32_t* batch_flags;  // Not 0 for an active batch: one that was given input.
  int32_t shard;
  int32_t num_shards;
  int32_t frame;

  // The last shard runs on the calling thread, so it takes the work that is not split.
  bool IsLastShard() const { return shard == num_shards - 1; }

  // This shard's part of `count` items. The first shards take one more of what does not divide.
  Span Split(int32_t count) const {
    const int32_t base = count / num_shards;
    const int32_t rest = count - base * num_shards;
    return {shard * base + std::min(shard, rest), base + (shard < rest ? 1 : 0)};
  }

  template <typename Visit>
  void ForEachActiveBatch(Span batches, Visit visit) const {
    for (int32_t batch = batches.begin; batch < batches.end(); ++batch) {
      if (batch_flags[batch] != 0) visit(batch);
    }
  }

  template <typename Visit>
  void ForEachActiveBatch(Visit visit) const {
    ForEachActiveBatch({0, batch_count}, visit);
  }
};

}  // namespace qev
