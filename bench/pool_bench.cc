// What it costs to hand one task to an idle worker and to hear back.

#include <benchmark/benchmark.h>

#include "speech/kerlo3/core/threadpool.h"

namespace {

class Nothing : public kerlo::Runnable {
  Status Run() override { return Status(SUCCESS); }
};

void RoundTrip(benchmark::State& state) {
  kerlo::ThreadPool pool(1, /*create_now=*/true);
  if (pool.Start().IsError()) state.SkipWithError("The pool did not start.");
  while (state.KeepRunning()) {
    kerlo::Future future;
    pool.ScheduleWithFuture(new Nothing, &future);
    future.Wait();
  }
}
BENCHMARK(RoundTrip)->Name("pool/round_trip")->UseRealTime();

}  // namespace
