// The weights that docs/formats.md gives for each kind of work are those that the code counts.
// Each weight is one line below: the start of the row or list item that gives it, and a phrase of
// that row with the weight's value in place of {}. In a table, the phrase must be in the row's
// second cell, its operations.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/cost_limits.h"
#include "speech/dorix/echo_canceller/echo_canceller_cost.h"
#include "speech/dorix/endpointer/endpointer_machine.h"
#include "speech/dorix/frontend/frontend.h"
#include "speech/dorix/hotword/deep_hotword_detect.h"
#include "speech/dorix/hotword/deep_hotword_state.h"
#include "speech/dorix/hotword/hotword_cost.h"
#include "speech/dorix/math/fft.h"
#include "speech/dorix/nn/nn_model.h"
#include "speech/dorix/verifier/dvector.h"
#include "speech/dorix/verifier/verifier.h"
#include "speech/qev/engines/net/impl/lstm_layer.h"
#include "speech/qev/engines/net/impl/products.h"
#include "speech/qev/engines/net/impl/svdf_layer.h"
#include "speech/qev/engines/net/resource_plan.h"
#include "speech/qev/primitive_array.h"
#include "support/files.h"

namespace dorix {
namespace {

// Checks that docs/formats.md states the same figures as the constants in the code. The document
// is cut into entries, one for each table row or list item, and every weight is then looked up on
// its own: its row text selects the entry, and its phrase, with the constant written in, must
// occur in that entry's text. A changed constant, a reworded phrase or a second entry with the
// same opening words therefore fails the test. The order of the weights has no effect on the
// outcome, as no lookup depends on another.
struct Weight {
  // Compared character by character with the start of an entry's head, so brackets, asterisks and
  // capitals of the document belong in it. It must be long enough to fit one entry only.
  const char* row;
  // Must contain {}, since the test replaces it without looking first, and std::string::replace
  // throws when given npos. Only the first {} is filled; other figures in a phrase are literal
  // text, so a phrase like "16 and {} for each input" also breaks when the neighbouring 16 changes
  // in the document.
  const char* phrase;
  // Already in the unit that the phrase names, as the test only adds commas: a limit in bytes is
  // divided by kMiB before it gets here.
  int64_t value;
};

constexpr int64_t kMiB = int64_t{1} << 20;
// A radix-2 FFT of N points has N/2 log₂ N butterflies, 12 for N = 8, so the cost of one butterfly
// is the factor that the document puts before that term.
constexpr int64_t kFftWeight = kOperationsPerButterfly;
// The document gives one factor for all the transforms together, hence the product.
constexpr int64_t kEchoFftWeight = kEchoTransforms * kOperationsPerButterfly;
// This opens a list item, not a table row. Its head and text are both the whole item, so the many
// phrases below can come from anywhere in it, even across its line ends.
constexpr const char* kEngineLimits = "**The [limits](#limits),**";
constexpr qev::ProductCost kFloat = qev::kFloatProductCost;
constexpr qev::ProductCost kBytes = qev::kQuantizedProductCost;

// Limits written as 2^{} pass their count of trailing zeros, which is the exponent only while the
// limit is a power of two: 2^20 gives 20, but so does 3 × 2^20. Several weights may share a row,
// and each is then checked separately against the same entry.
const Weight kWeights[] = {
    {"memory of one object", "{} MiB", kMaxObjectBytes / kMiB},
    {"operations of one component", "2^{}", __builtin_ctzll(kMaxOperationsPerSecond)},
    {"operations of one run of a network", "2^{}", __builtin_ctzll(kMaxOperationsPerFrame)},
    {"memory of one [network description]", "{} MiB", qev::kMaxRecordBytes / kMiB},

    {"a layer of an [embedded network]", "1 for every {} of those", kEngineOperationsPerOperation},
    {kEngineLimits, "operations, {} of which make one", kEngineOperationsPerOperation},
    {kEngineLimits, "in 8 bits: {} and", kFloat.of_product},
    {kEngineLimits, "and {}; 16 and 32 for each input", kBytes.of_product},
    {kEngineLimits, "{} and 32 for each input", kFloat.of_input},
    {kEngineLimits, "16 and {} for each input", kBytes.of_input},
    {kEngineLimits, "{} and 96 for each output", kFloat.of_output},
    {kEngineLimits, "16 and {} for each output", kBytes.of_output},
    {kEngineLimits, "{} and 4 for each multiply-add", kFloat.of_multiply},
    {kEngineLimits, "5 and {} for each multiply-add", kBytes.of_multiply},
    {kEngineLimits, "or {} and 32 for one", kFloat.of_lone_multiply},
    {kEngineLimits, "or 40 and {} for one", kBytes.of_lone_multiply},
    {kEngineLimits, "more than {} MiB, each of their bytes", qev::kCachedWeightBytes / kMiB},
    {kEngineLimits, "each of their bytes counts {},", qev::kOperationsPerStreamedByte},
    {kEngineLimits, "multiply-add in vectors {} more", qev::kOperationsPerMissedMultiply},
    {kEngineLimits, "with more than {} outputs", qev::kFloatOutputsInOnePiece},
    {kEngineLimits, "is not 1 with more than {}.", qev::kByteOutputsInOnePiece},
    {kEngineLimits, "counts {} × (I + 8)", qev::kOperationsPerStepCell},
    {kEngineLimits, "(I + {}) × (O + 8)", qev::kStepOverhead},
    {kEngineLimits, "{} for an LSTM's cells", qev::kLstmCellSteps},
    {kEngineLimits, "An SVDF layer adds {} in float", qev::kFloatSvdfOperations},
    {kEngineLimits, "and {} in 8 bits, and an embedding", qev::kQuantizedSvdfOperations},
    {kEngineLimits, "layer {} for the line", qev::kOperationsPerLogLine},
    {kEngineLimits, "each id adds {} for each output", qev::kOperationsPerScatteredRead},
    {kEngineLimits, "in `layers` adds {}, and", qev::kOperationsPerScatteredLayer},
    {kEngineLimits, "and {} for each of its", qev::kOperationsPerScatteredBlock},
    {kEngineLimits, "is more than {} MiB, a layer whose", kCachedBytes / kMiB},
    {"what a run of an embedded network reaches", "{}, and 192 for each",
     qev::kOperationsPerScatteredLayer / kEngineOperationsPerOperation},
    {"what a run of an embedded network reaches", "and {} for each of its blocks",
     qev::kOperationsPerScatteredBlock / kEngineOperationsPerOperation},

    {"a frame of the [frontend]", "{} for the frame;", kOperationsPerFrame},
    {"a frame of the [frontend]", "{} for each sample of its step and", kOperationsPerSample},
    {"a frame of the [frontend]", "{} for each of the frame", kOperationsPerFrameSample},
    {"a frame of the [frontend]", "{} N/2 log₂ N for the FFT", kFftWeight},
    {"a frame of the [frontend]", "{} for each bin", kOperationsPerBin},
    {"a frame of the [frontend]", "{} for each channel", kOperationsPerChannel},
    {"a frame of the [frontend]", "{} more for each with gain normalisation in float",
     kOperationsPerFloatGain},
    {"a frame of the [frontend]", "with gain control, {} for each sample",
     kOperationsPerGainControlSample},
    {"a frame of the [frontend]", "{} for each `ramp_step_ms`", kOperationsPerRampStep},
    {"a frame of the [frontend]", "{} for each `buffer_ms`", kOperationsPerLookaheadPiece},

    {"a layer of a [small network]", "{}, 1 for each product", kLayerOperations},
    {"a layer of a [small network]", "{} for each output", kOperationsPerOutput},
    {"a layer of a [small network]", "{} more for each patch", kOperationsPerPatch},
    {"a layer of a [small network]", "{} for each tap of its whole groups", kOperationsPerTap},
    {"a layer of a [small network]", "groups of {} columns", kNnGroupSize},
    {"a layer of a [small network]", "{} for each tap of the columns left over",
     kOperationsPerLoneTap},
    {"a layer of a [small network]", "{} for the row", kOperationsPerPoolingRow},

    {"a run of a network", "hop; {};", kCallOperations},
    {"a run of a network", "{} for each run of them", kOperationsPerGatheredRun},
    {"a run of a network", "{} with a float softmax",
     NnOutputActivationOperations(kNnOutputFloatSoftmax)},
    {"a run of a network", "{} with the fixed-point softmax",
     NnOutputActivationOperations(kNnOutputFixedSoftmax)},
    {"a run of a network", "{} with the fixed-point sigmoid",
     NnOutputActivationOperations(kNnOutputFixedSigmoid)},

    {"what a run of a small network reads", "more than {} MiB", kCachedBytes / kMiB},
    {"what a run of a small network reads", "{} for each line", kOperationsPerLine},
    {"what a run of a small network reads", "line of {} bytes", kLineBytes},
    {"what a run of a small network reads", "{} for each read that starts", kOperationsPerMiss},
    {"what a run of a small network reads", "{} for each page", kOperationsPerPageWalk},
    {"what a run of a small network reads", "page of {} bytes", kPageBytes},
    {"what a run of a small network reads", "{} more for each line of the page tables",
     kOperationsPerMiss},
    {"what a run of a small network reads", "which maps {} KiB", kPageTableLineBytes / 1024},
    {"what a run of a small network reads", "block of {} outputs", kNnOutputBlockSize},

    {"the search of a [detector]", "{} for each target", kOperationsPerCell* kCellsPerTarget},
    {"the search of a [detector]", "{} for each phrase", kOperationsPerCell* kCellsPerPhrase},
    {"the search of a [detector]", "{} × the sliding window", kOperationsPerCell},
    {"a reset of a detector", "for each target {} and", kPosteriorsPerTarget},
    {"a reset of a detector", "for each phrase {} and", kPosteriorsPerPhrase},
    {"a reset of a detector", "{} for each target of the longest", kPosteriorsPerFiringFrame},
    {"a reset of the frontend's state", "1 for every {} bytes", kBytesPerOperation},
    {"a reset of the [verifier]", "{} for each confidence interval", kOperationsPerInterval},
    {"a verdict of the verifier", "for each speaker slot {} and", kOperationsPerSpeaker},
    {"a verdict of the verifier", "{} for each confidence interval", kOperationsPerJudgedInterval},
    {"a report of a recognizer's result", "{} for each phrase", kOperationsPerReportedPhrase},
    {"a call from Java", "{}: the crossing", kOperationsPerCall},
    {"the objects of an adaptation", "{}, and 1 for each byte", 2 * kOperationsPerObject},
    {"an update of the [endpointer's]", "{}, and", kOperationsPerUpdate},
    {"an update of the [endpointer's]", "{} for each frame of its history",
     kOperationsPerHistoryFrame},
    {"the main detector: ", "at {} × 2000", kOperationsPerPowerFrame},

    {"the aligner, whose transform", "{} N/2 log₂ N", kEchoFftWeight},
    {"the aligner, whose transform", "{} N for each step", kOperationsPerAttemptPoint},
    {"a sample of a window or of the history", "{} for each sample", kOperationsPerAlignedSample},
    {"a frame, padded to F", "{}, ", kOperationsPerEraserFrame},
    {"a frame, padded to F", "{} F/2 log₂ F", kEchoFftWeight},
    {"a frame, padded to F", "{} for each sample", kOperationsPerEraserFrameSample},
    {"a smoothing pass of the original eraser", "{} in fixed point", kOperationsPerSmoothingPass},
    {"a smoothing pass of the original eraser", "{} in float", kOperationsPerFloatSmoothingPass},
    {"a smoothing pass of the original eraser", "{} for each bin", kOperationsPerSmoothedBin},
    {"a bin of the LPC eraser", "float: {},", kOperationsPerLpcBin},
    {"a bin of the LPC eraser", "{} for each lag, whose", kOperationsPerLag},
    {"a bin of the LPC eraser", "fixed point: {},", kOperationsPerFixedLpcBin},
    {"a bin of the LPC eraser", "{} for each lag", kOperationsPerFixedLag},
    {"a solution of a bin's predictor", "float: {};", kOperationsPerSolution},
    {"a solution of a bin's predictor", "fixed point: {},", kOperationsPerFixedSolution},
    {"a solution of a bin's predictor", "{} for each lag", kOperationsPerFixedSolvedLag},
};

// A row of a table, or an item of a list with the lines that continue it.
struct Entry {
  // Matched from its first character against Weight::row.
  std::string head;  // The first cell, or the whole item.
  // Searched for the phrase. For a row, figures in the first cell or after the second are not
  // seen.
  std::string text;  // The second cell, or the whole item.
};

// Strips spaces only, not tabs. Blank text is handled apart because substr throws when it starts
// at npos. For "  a b " the first letter is at 2 and the last at 4, so 3 characters are kept: "a
// b".
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? ""
                                    : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Needs two more bars after the opening one, or there is no second cell and no entry. "| a | 5 | x
// |" has them at 4 and 8, which gives "a" and "5"; later cells are ignored. Every bar ends a cell,
// even one inside code or after a backslash.
std::optional<Entry> RowOf(const std::string& line) {
  // Starts at 1 to pass over the opening bar, which the caller has already found.
  const size_t first = line.find('|', 1);
  // Passes npos on as it is: npos + 1 wraps to 0, and the search would then find the opening bar
  // and take it for the second one.
  const size_t second = first == std::string::npos ? first : line.find('|', first + 1);
  if (second == std::string::npos) return std::nullopt;
  return Entry{Trimmed(line.substr(1, first - 1)),
               Trimmed(line.substr(first + 1, second - first - 1))};
}

// Goes through the lines once, remembering only whether the last one belonged to a list item.
// Headings, prose and blank lines make no entry.
std::vector<Entry> EntriesOf(const std::string& document) {
  std::vector<Entry> entries;
  bool in_item = false;
  for (size_t start = 0; start < document.size();) {
    size_t end = document.find('\n', start);
    // The last line may lack its newline.
    if (end == std::string::npos) end = document.size();
    const std::string line = document.substr(start, end - start);
    // Moved on before the branches below, since one of them continues the loop and would otherwise
    // read the same line forever.
    start = end + 1;
    // in_item is true only while the last entry is the open item, so back() is valid and is never
    // a table row. A nested item, being indented, is folded into its parent along with its dash.
    if (in_item && line.rfind("  ", 0) == 0) {
      // One space replaces the line break and the indent, so a phrase that the document wraps is
      // still found: "- 5 and" followed by "  8 for each" becomes "5 and 8 for each".
      entries.back().head += " " + Trimmed(line);
      entries.back().text = entries.back().head;
      continue;
    }
    // Any line that is not indented closes the item, and so does a blank one; an indented
    // paragraph after a blank line is not part of it.
    in_item = line.rfind("- ", 0) == 0;
    if (in_item) {
      entries.push_back({line.substr(2), line.substr(2)});
    } else if (line.rfind("| ", 0) == 0) {
      if (auto row = RowOf(line)) entries.push_back(*std::move(row));
    }
  }
  return entries;
}

// With a comma between each three digits, as the documents write figures.
std::string Figure(int64_t value) {
  std::string digits = std::to_string(value);
  // Signed, because a size below 3 would wrap around if unsigned. Going from right to left keeps
  // the positions still to come valid after an insertion: 1048576 gets commas at 4 and then at 1.
  // Stopping above 0 keeps 768 from starting with a comma.
  for (auto i = static_cast<int64_t>(digits.size()) - 3; i > 0; i -= 3) {
    digits.insert(static_cast<size_t>(i), ",");
  }
  return digits;
}

// Whether `phrase` is in `text`, and not as the end of a longer figure.
bool Says(const std::string& text, const std::string& phrase) {
  // Goes on after a rejected match, as the whole figure may come later: in "1100 for each lag, 100
  // for each lag" only the second match counts.
  for (size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at + 1)) {
    const char before = at == 0 ? ' ' : text[at - 1];
    // The cast is needed because the document has bytes above 127, as in "×", and isdigit is
    // undefined for a negative char. Only the character before is tested; the phrase's own words
    // mark where the figure ends.
    if (!std::isdigit(static_cast<unsigned char>(before)) && before != ',') return true;
  }
  return false;
}

TEST(Formats, GivesTheWeightsThatTheCodeCounts) {
  const test::Bytes bytes = test::ReadFile(test::SourcePath("docs/formats.md"));
  const std::vector<Entry> entries = EntriesOf(std::string(bytes.begin(), bytes.end()));
  for (const Weight& weight : kWeights) {
    std::string phrase = weight.phrase;
    phrase.replace(phrase.find("{}"), 2, Figure(weight.value));
    std::vector<const Entry*> found;
    for (const Entry& entry : entries) {
      if (entry.head.rfind(weight.row, 0) == 0) found.push_back(&entry);
    }
    // Stops the whole test, since found[0] is read next; the weights after this one then go
    // unchecked. A wrong figure below only records a failure, so one run lists all of those.
    ASSERT_EQ(found.size(), 1U) << "rows that start with \"" << weight.row << '"';
    EXPECT_TRUE(Says(found[0]->text, phrase))
        << '"' << weight.row << "\" should say \"" << phrase << "\", but says:\n"
        << found[0]->text;
  }
}

// The two refusals cover both ways in which a longer figure can end in 100: after a digit and
// after a comma.
TEST(Formats, FindsWholeFiguresWrittenAsTheDocumentsWriteThem) {
  EXPECT_TRUE(Says("a, and 100 for each lag", "100 for each lag"));
  EXPECT_FALSE(Says("1100 for each lag", "100 for each lag"));
  EXPECT_FALSE(Says("1,100 for each lag", "100 for each lag"));
  EXPECT_EQ(Figure(0), "0");
  EXPECT_EQ(Figure(768), "768");
  // The shortest length that takes a comma; 768 above is the longest without one.
  EXPECT_EQ(Figure(1536), "1,536");
  EXPECT_EQ(Figure(1048576), "1,048,576");
}

}  // namespace
}  // namespace dorix
