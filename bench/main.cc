// Runs the benchmarks, and ends in one table of yardsticks when the yardstick was among them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "audio_seconds.h"

namespace {

// Passes everything on to the reporter that the flags ask for, and remembers the times.
class YardstickReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& context) override { return display_->ReportContext(context); }

  void ReportRuns(const std::vector<Run>& runs) override {
    display_->ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions, the library also reports aggregates such as the mean and standard
      // deviation as runs; these are skipped, since a deviation taken for a time could win as the
      // minimum.
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) Remember(run);
    }
  }

  void Finalize() override {
    display_->Finalize();
    // Machine-readable formats must stay so.
    if (dynamic_cast<benchmark::ConsoleReporter*>(display_) != nullptr) PrintTable();
  }

 private:
  struct Row {
    std::string name;
    double seconds;  // Of one iteration, in the fastest repetition.
    double audio_seconds;
  };

  // The pointer goes into `rows_`, so it holds only until the next `push_back`.
  Row* Find(const std::string& name) {
    const auto row =
        std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.name == name; });
    return row != rows_.end() ? &*row : nullptr;
  }

  void Remember(const Run& run) {
    // The time type is set only for benchmarks that ask for real or manual time; the others are
    // judged by CPU time. Accumulated time covers all iterations: 0.5 s over 1,000 gives 0.0005 s,
    // printed as 500.00 microseconds.
    const bool wall_clock = !run.run_name.time_type.empty();
    const double seconds = (wall_clock ? run.real_accumulated_time : run.cpu_accumulated_time) /
                           static_cast<double>(run.iterations);
    // The function name leaves out arguments and iteration counts, so repetitions fold into one
    // row, as would variants that differ only in arguments.
    if (Row* const row = Find(run.run_name.function_name)) {
      row->seconds = std::min(row->seconds, seconds);
      return;
    }
    const auto audio = run.counters.find(bench::kAudioSeconds);
    rows_.push_back({run.run_name.function_name, seconds,
                     audio != run.counters.end() ? audio->second.value : 0});
  }

  void PrintTable() {
    const Row* const yardstick = Find("yardstick");
    // Also taken when the yardstick ran but failed, as failed runs are never remembered.
    if (yardstick == nullptr) return;
    std::printf("\n%-36s %14s %12s %12s\n", "benchmark", "microseconds", "yardsticks",
                "x real time");
    for (const Row& row : rows_) {
      std::printf("%-36s %14.2f %12.2f", row.name.c_str(), row.seconds * 1e6,
                  row.seconds / yardstick->seconds);
      // Zero marks a benchmark without the audio counter, whose last column stays blank. Ten
      // seconds of audio in 0.05 s prints 200.
      if (row.audio_seconds > 0) std::printf(" %12.0f", row.audio_seconds / row.seconds);
      std::printf("\n");
    }
  }

  benchmark::BenchmarkReporter* display_ = benchmark::CreateDefaultDisplayReporter();
  std::vector<Row> rows_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Must follow `Initialize`, because constructing it picks the display reporter from the parsed
  // flags.
  YardstickReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
