/*
 * Describes the model file as two tables, which tie numbered fields to struct members, and reads
 * through them. The root's table nests the settings' table by way of HotwordModelConfigRead.
 * HotwordRootUpgrade then changes the networks in place, so it belongs between reading the root
 * and building models from it.
 */
#include "speech/dorix/hotword/hotword_model_config.h"

#include "speech/dorix/memory/record.h"

namespace dorix {
namespace {

using Config = HotwordModelConfig;

// The two required records are members by value. The optional nested ones are pointers, whose null
// default tells the builders in hotword_data.cc that the file has none.
constexpr auto kModelConfigFields =
    Record<Config>(
        "HotwordModelConfig",  //
        Optional(1, "reserved_1", &Config::reserved_1),
        Required(2, "frontend_config", &Config::frontend_config, Nested(FrontendConfigRead)),
        Required(3, "deep_hotword_config", &Config::deep_hotword_config,
                 Nested(DeepHotwordConfigRead)),
        Optional(4, "deep_verifier_config", &Config::deep_verifier_config,
                 Nested(DeepVerifierConfigRead)),
        Optional(5, "first_stage_config", &Config::first_stage_config,
                 Nested(DeepHotwordConfigRead)),
        Optional(6, "stacker_history_frames", &Config::stacker_history_frames),
        Optional(7, "first_stage_hold_frames", &Config::first_stage_hold_frames),
        Optional(8, "reserved_8", &Config::reserved_8),
        Optional(9, "reserved_9", &Config::reserved_9),
        Optional(10, "input_window_config", &Config::input_window_config,
                 Nested(InputWindowConfigRead)),
        Optional(11, "verifier_input_window_config", &Config::verifier_input_window_config,
                 Nested(InputWindowConfigRead)),
        Optional(12, "first_stage_input_window_config", &Config::first_stage_input_window_config,
                 Nested(InputWindowConfigRead)))
        .Silent();

using Root = HotwordMemmapRoot;

// The revision defaults to 0 in the struct, so a root that is given none is one that
// HotwordRootUpgrade adjusts.
constexpr auto kRootFields = RootRecord<Root>(
    "HotwordMemmapRoot", kHotwordRootHash, kHotwordRootVersion,
    Required(1, "model_config", &Root::model_config, Nested(HotwordModelConfigRead)),
    Optional(2, "main_network", &Root::main_network, Nested(NnModelConfigRead)),
    Optional(3, "first_stage_network", &Root::first_stage_network, Nested(NnModelConfigRead)),
    Optional(4, "verifier_network", &Root::verifier_network, Nested(NnModelConfigRead)),
    Optional(5, "format_revision", &Root::format_revision));

// Marks the last layer as linear: layers[4] of 5. Without layers the index would fall before the
// array, hence the early return.
void KeepNegativeLogits(NnModelConfig* network) {
  if (network == nullptr || network->num_layers == 0) return;
  network->layers[network->num_layers - 1].linear = 1;
}

// The d-vector is what the verifier's last hidden layer puts out.
void StopAtDvector(NnModelConfig* network) {
  if (network == nullptr) return;
  network->output_activation = kNnOutputDivide;
  // Only the count shrinks: of 6 layers the first 5 still run, and the last stays in the array
  // unused. Embedded networks keep their count.
  if (network->type != kNnModelEmbedded && network->num_layers != 0) --network->num_layers;
}

}  // namespace

HotwordModelConfig* HotwordModelConfigRead(ByteBuffer* cursor, HotwordModelConfig* out, bool* ok,
                                           MemoryArena* arena) {
  return kModelConfigFields.Read(cursor, out, ok, arena);
}

HotwordMemmapRoot* HotwordRootRead(ByteBuffer* cursor, HotwordMemmapRoot* out, bool* ok,
                                   MemoryArena* arena) {
  return kRootFields.Read(cursor, out, ok, arena);
}

// Call it once for each root. It leaves the revision at 0, so a second call would take another
// layer off the verifier.
void HotwordRootUpgrade(HotwordMemmapRoot* root) {
  if (root->format_revision != 0) return;
  KeepNegativeLogits(root->main_network);
  KeepNegativeLogits(root->first_stage_network);
  StopAtDvector(root->verifier_network);
}

}  // namespace dorix
