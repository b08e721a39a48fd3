// Replays tests/vectors/engine, whose README gives the protocol.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "speech/qev/engines/net/inference.h"
#include "support/allocation_probe.h"
#include "support/network_descriptions.h"
#include "support/transcript.h"
#include "support/vectors.h"

namespace qev {
namespace {

using test::Step;

// Carries out a case's script on one network, up to the first difference.
class ScriptRunner {
 public:
  // The model and the network are held by reference, so both must outlive the runner. The values,
  // tolerance and first frame count are taken from the case here.
  ScriptRunner(const test::VectorCase& vector_case, const NeuralNetworkConfig& model,
               Inference& network)
      : model_(model),
        network_(network),
        values_(vector_case.File("values")),
        tolerance_(vector_case.Real("tolerance")),
        frames_(vector_case.Int("frames")) {}

  // What Require throws passes through uncaught, so no step runs after the first failed one, and
  // the check for leftover values is reached only by a script that got to its end.
  void Run(const test::Bytes& script) {
    std::istringstream lines(std::string(script.begin(), script.end()));
    int line_number = 0;
    for (std::string line; std::getline(lines, line);) {
      SCOPED_TRACE("line " + std::to_string(++line_number) + ": " + line.substr(0, 40));
      Step step(line);
      if (!step.HasArgument()) continue;
      RunStep(step.Argument<std::string>(), step);
    }
    EXPECT_EQ(consumed_, values_.size()) << "The script leaves values over.";
  }

 private:
  // A fatal gtest assertion would return from the current function only, whereas the throw leaves
  // every helper between the step and Run. The failure is recorded first, while the step's trace
  // is still in scope.
  static void Require(bool condition, const std::string& failure) {
    if (condition) return;
    ADD_FAILURE() << failure;
    throw std::runtime_error("the script stops there");
  }

  void RunStep(const std::string& name, Step& step) {
    if (name == "input") {
      Fill(network_.GetInputBuffer(step.Argument()), frames_ * model_.n_inputs);
    } else if (name == "auxiliary") {
      // The step gives name, size and count in that order. The buffer is taken in its own
      // statement because C++ does not fix the order in which one call's arguments are evaluated.
      float* const buffer = LayerBuffer(step).first;
      Fill(buffer, step.Argument());
    } else if (name == "indices") {
      FillIndices(step);
    } else if (name == "compute") {
      Require(network_.Compute(), "Compute failed.");
    } else if (name == "output") {
      Match(network_.GetOutputBuffer(step.Argument()), frames_ * model_.n_outputs);
    } else if (name == "layer") {
      MatchLayer(step);
    } else if (name == "state") {
      MatchState(step);
    } else if (name == "clear") {
      network_.ClearBatchInputs();
    } else if (name == "reset") {
      network_.ResetState();
    } else if (name == "reset_batch") {
      network_.ResetBatchState(step.Argument());
    } else {
      Require(name == "frames", "Unknown step.");
      // The new count also sizes later input, output and layer steps. Storing it first ensures
      // that it is read from the step before the flag.
      frames_ = step.Argument();
      Require(network_.SetNumFrames(frames_, step.Argument() != 0), "SetNumFrames failed.");
    }
  }

  static void RequireSize(int32_t size, Step& step) {
    Require(size == step.Argument(), "The reported size is " + std::to_string(size) + ".");
  }

  std::pair<float*, int32_t> LayerBuffer(Step& step) {
    // Starting from -1 keeps a size that the call never set from passing for a real one, zero
    // included.
    int32_t size = -1;
    float* const buffer = network_.GetLayerBuffer(step.Argument<std::string>().c_str(), &size);
    RequireSize(size, step);
    return {buffer, size};
  }

  void FillIndices(Step& step) {
    const auto [buffer, size] = LayerBuffer(step);
    for (int i = 0; i < size; ++i) {
      const auto index = step.Argument<int32_t>();
      // The integer's bits take the float's place. An assignment would convert instead: 1 would
      // become 1.0f, whose bits are 0x3F800000.
      std::memcpy(&buffer[i], &index, sizeof(index));
    }
  }

  void MatchLayer(Step& step) {
    int32_t size = -1;
    const float* output = network_.GetOutputBuffer(step.Argument<std::string>().c_str(), 0, &size);
    RequireSize(size, step);
    // The size counts one frame's values: with 3 frames and a size of 4, 12 values are compared.
    Match(output, frames_ * size);
  }

  void MatchState(Step& step) {
    int32_t size = -1;
    const uint8_t* const state = network_.GetState(&size);
    RequireSize(size, step);
    // The size is in bytes, in the script too, so a state of 40 bytes is compared as 10 floats,
    // whatever the frame count.
    Match(reinterpret_cast<const float*>(state), size / 4);
  }

  void Fill(float* buffer, int count) {
    Require(buffer != nullptr || count == 0, "There is no such buffer.");
    for (int i = 0; i < count; ++i) buffer[i] = NextValue();
  }

  void Match(const float* actual, int count) {
    Require(actual != nullptr || count == 0, "There is no such buffer.");
    for (int i = 0; i < count; ++i) {
      const float expected = NextValue();
      // A tolerance of 0 asks for equal values. A NaN on either side fails, as no comparison with
      // it is true, and so do two equal infinities, whose difference is NaN.
      if (std::fabs(double{actual[i]} - expected) <= tolerance_) continue;
      std::ostringstream failure;
      failure.precision(9);
      failure << "Value " << i << " is " << actual[i] << " instead of " << expected << ".";
      Require(false, failure.str());
    }
  }

  // Inputs and expected values share one stream, in the order of the steps. With 10 bytes in it,
  // the third call would need 12 and fails before reading past the end.
  float NextValue() {
    float value = 0;
    Require(consumed_ + sizeof(value) <= values_.size(), "The values have run out.");
    std::memcpy(&value, &values_[consumed_], sizeof(value));
    consumed_ += sizeof(value);
    return value;
  }

  const NeuralNetworkConfig& model_;
  Inference& network_;
  const test::Bytes values_;
  const double tolerance_;
  int frames_;
  size_t consumed_ = 0;
};

std::unique_ptr<Inference> Create(const test::VectorCase& vector_case,
                                  const NeuralNetworkConfig& model, int threads) {
  return CreateInference(&model, vector_case.Int("batches"), threads, vector_case.Int("frames"));
}

// Keeps the log's copies off standard error. A sanitizer's report still gets there.
class QuietStandardError {
 public:
  // Only the stream pointer is swapped, so whatever writes straight to file descriptor 2 is still
  // seen.
  QuietStandardError() : saved_(std::exchange(stderr, std::fopen("/dev/null", "w"))) {}
  ~QuietStandardError() { std::fclose(std::exchange(stderr, saved_)); }

 private:
  std::FILE* saved_;
};

void ExpectRefused(const test::VectorCase& vector_case) {
  const test::Bytes description = vector_case.File("network");
  const QuietStandardError quiet;
  const test::HeapUse use = test::MeasureHeapUse([&] {
    NeuralNetworkConfig model;
    const LoadStatus status = test::LoadNetwork(description, &model);
    if (vector_case.Has("status")) {
      EXPECT_EQ(status, vector_case.Int("status"));
    }
    // Either stage may refuse: creation is tried only if loading succeeded, and must then return
    // null.
    EXPECT_TRUE(status != LOAD_OK || Create(vector_case, model, 1) == nullptr);
  });
  // The limit is 1 MiB plus 100 bytes for each byte of the description, so 500 bytes may cost
  // 1,098,576. Sizes that a short description merely claims must not be allocated.
  EXPECT_LT(use.bytes, (1 << 20) + 100 * static_cast<int64_t>(description.size()));
}

void ExpectEveryPrefixRefused(const test::Bytes& description) {
  const QuietStandardError quiet;
  for (size_t size = 0; size < description.size(); ++size) {
    NeuralNetworkConfig model;
    // The sizes run from 0 to one byte short of the whole. Each prefix is a copy, so the bytes cut
    // off do not follow it in memory.
    const test::Bytes prefix(description.begin(), description.begin() + size);
    ASSERT_EQ(test::LoadNetwork(prefix, &model), LOAD_FAILED_READ) << size << " bytes";
  }
}

void ExpectRuns(const test::VectorCase& vector_case) {
  const test::Bytes description = vector_case.File("network");
  NeuralNetworkConfig model;
  ASSERT_EQ(test::LoadNetwork(description, &model), LOAD_OK);
  // Each thread count gets a new network and a new runner, so no state carries over and the values
  // are replayed from their start against the same expectations.
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const std::unique_ptr<Inference> network = Create(vector_case, model, threads);
    ASSERT_NE(network, nullptr);
    ScriptRunner(vector_case, model, *network).Run(vector_case.File("script"));
  }
  ExpectEveryPrefixRefused(description);
}

TEST(Vectors, engine) {
  test::ReplayVectors(
      "engine",
      {"network", "batches", "frames", "script", "values", "tolerance", "refused", "status"},
      [](const test::VectorCase& vector_case) {
        vector_case.Refused() ? ExpectRefused(vector_case) : ExpectRuns(vector_case);
      });
}

}  // namespace
}  // namespace qev
