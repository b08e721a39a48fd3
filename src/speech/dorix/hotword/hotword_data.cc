/*
 * Turns a parsed configuration and its network descriptions into the one HotwordData that
 * recognizers share. HotwordDataAlloc copies the settings into the new object, and the builders
 * then read that copy and hang their results on it. A detector needs its network's output size, so
 * the network comes first, and the frontend needs the contexts of the finished windows, so it
 * comes after them. The cost check reads all of these and runs last. Everything is allocated from
 * the caller's arena, and the first step that fails ends the build with null.
 */
#include "speech/dorix/hotword/hotword_data.h"

#include "base/arithmetic.h"
#include "speech/dorix/hotword/hotword_cost.h"
#include "speech/dorix/memory/log.h"

namespace dorix {
namespace {

bool BuildNetwork(const NnModelConfig* network, const InputWindowConfig* window_config,
                  const FrontendConfig& frontend, NnModel** model, InputWindow** window,
                  MemoryArena* arena) {
  *model = NnModelAlloc(frontend.OBSOLETE_stacker_step, network, nullptr, arena);
  // The window takes its patch from the model's first layer, so a failed allocation has to stop
  // here.
  if (*model == nullptr) return false;
  *window = InputWindowAlloc(window_config, &frontend, (*model)->layers[0].patch, nullptr, arena);
  // A window that never runs would leave its detector deaf, or score every utterance 0 so that
  // nobody could enrol. A rewind may leave the verifier's so.
  return *window != nullptr && REQUIRE_INT_GE((*window)->count, 1) &&
         NnModelAcceptsWindow(*model, *window, frontend.filterbank_config.channels);
}

// Call it only after BuildNetwork has succeeded, for it reads the finished model.
bool BuildDetector(const DeepHotwordConfig* config, const NnModel* model,
                   const FrontendConfig& frontend, DeepHotwordData** detector, MemoryArena* arena) {
  // Each target needs an output of its own: 5 targets on a network with 4 outputs are refused. The
  // config is null when a file brings a first-stage network without its settings, which fails the
  // whole model.
  if (config == nullptr || config->num_targets > NnModelOutputSize(model)) return false;
  // The distance between two scores in frontend frames: a network that takes 2 stacked frames for
  // an output, at a stacker step of 3, gives one every 6 frames.
  const uint32_t frames_between_posteriors =
      WrappingMul(NnModelFramesPerOutput(model), frontend.OBSOLETE_stacker_step);
  *detector = DeepHotwordDataAlloc(frontend.frame_step_ms, frames_between_posteriors, config,
                                   nullptr, arena);
  return *detector != nullptr;
}

bool BuildMainDetector(const NnModelConfig* network, HotwordData* data, MemoryArena* arena) {
  const HotwordModelConfig& config = data->model_config;
  return BuildNetwork(network, config.input_window_config, config.frontend_config,
                      &data->main_model, &data->main_window, arena) &&
         BuildDetector(&config.deep_hotword_config, data->main_model, config.frontend_config,
                       &data->main_deep_data, arena);
}

// Like BuildMainDetector, but its detector settings are optional in the file, so they go on as a
// pointer that BuildDetector tests.
bool BuildFirstStage(const NnModelConfig* network, HotwordData* data, MemoryArena* arena) {
  const HotwordModelConfig& config = data->model_config;
  return BuildNetwork(network, config.first_stage_input_window_config, config.frontend_config,
                      &data->first_stage_model, &data->first_stage_window, arena) &&
         BuildDetector(config.first_stage_config, data->first_stage_model, config.frontend_config,
                       &data->first_stage_deep_data, arena);
}

// Older files say how far back the verifier listens in its own record, not in its window's.
bool HasRewind(const DeepVerifierConfig& verifier) {
  // Absence is marked differently in the two fields: by any negative number in the first, but by
  // -1 alone in the second. Another negative number there counts as a rewind, and BuildNetwork
  // refuses it if the window's count ends below 1.
  return verifier.OBSOLETE_rewind_frames >= 0 || verifier.OBSOLETE_unstacked_rewind_frames != -1;
}

// Works on a copy of the window's settings, so the file's record stays as it was read. The first
// field wins when both are set.
InputWindowParams WithRewind(InputWindowParams window, const DeepVerifierConfig& verifier,
                             int32_t stacker_step) {
  if (verifier.OBSOLETE_rewind_frames >= 0) {
    window.delay = verifier.OBSOLETE_rewind_frames;
    window.stride = stacker_step;
  } else {
    // Here the rewind is in unstacked frames, so it is divided by the window's own stride, which
    // must be read before the next line replaces it. A rewind of 30 at a stride of 3 becomes a
    // delay of 10 at a stride of 1, and a count of 11.
    window.delay = DivideOrZero(verifier.OBSOLETE_unstacked_rewind_frames,
                                static_cast<int32_t>(window.stride));
    window.stride = 1;
  }
  window.count = window.delay + 1;
  return window;
}

bool BuildVerifier(const NnModelConfig* network, HotwordData* data, MemoryArena* arena) {
  const FrontendConfig& frontend = data->model_config.frontend_config;
  const DeepVerifierConfig* const verifier = data->model_config.deep_verifier_config;
  // A verifier network without its settings fails the model; it does not load as one without a
  // verifier.
  if (verifier == nullptr) return false;

  const InputWindowConfig* window = data->model_config.verifier_input_window_config;
  // Declared outside the branch because `window` may point to it until BuildNetwork returns.
  InputWindowConfig rewound;
  if (HasRewind(*verifier)) {
    // The rewind replaces only delay, stride and count; the rest must come from a window in the
    // file.
    if (window == nullptr) return false;
    rewound.params = WithRewind(window->params, *verifier, frontend.OBSOLETE_stacker_step);
    window = &rewound;
  }
  data->verifier_data = DeepVerifierDataAlloc(verifier, arena);
  return data->verifier_data != nullptr &&
         BuildNetwork(network, window, frontend, &data->verifier_model, &data->verifier_window,
                      arena);
}

// One stacker serves all the windows.
bool BuildFrontend(uint32_t sample_rate, HotwordData* data, MemoryArena* arena) {
  // Packs the windows that exist to the front, since a model may lack a verifier or a first stage.
  // A window built after this would have no part in the contexts.
  const InputWindow* windows[3] = {};
  int32_t num_windows = 0;
  for (const auto* window : {data->main_window, data->verifier_window, data->first_stage_window}) {
    if (window != nullptr) windows[num_windows++] = window;
  }
  int32_t left = 0;
  int32_t right = 0;
  InputWindowsMaxContext(windows, num_windows, &left, &right);
  const FrontendParams params = {sample_rate};
  return FrontendDataAlloc(&data->model_config.frontend_config, &params, left, right,
                           &data->frontend_data, arena) != nullptr;
}

}  // namespace

HotwordData* HotwordDataAlloc(const HotwordParams* params, const HotwordModelConfig* config,
                              const NnModelConfig* main_network,
                              const NnModelConfig* first_stage_network,
                              const NnModelConfig* verifier_network, MemoryArena* arena) {
  auto* const data = MemoryArenaNew<HotwordData>(nullptr, arena);
  if (data == nullptr) return nullptr;
  data->sample_rate = params->sample_rate;
  // Copies the struct but not what its pointers lead to: the optional records stay where the
  // reader put them, and must live as long as they are used through this copy.
  data->model_config = *config;
  data->event_callback = params->event_callback;
  data->event_callback_context = params->event_callback_context;
  // Each && stops at the first failure. What was built by then stays in the arena, whose owner
  // releases it.
  const bool built =
      BuildMainDetector(main_network, data, arena) &&
      (verifier_network == nullptr || BuildVerifier(verifier_network, data, arena)) &&
      (first_stage_network == nullptr || BuildFirstStage(first_stage_network, data, arena)) &&
      BuildFrontend(params->sample_rate, data, arena) && HotwordCostIsBearable(data);
  return built ? data : nullptr;
}

// Leaves the data looking like that of a model that never had a first stage. The pointers must go
// together, because the cost code tests the model in some places and the detector in others. The
// network is released while its pointer is still at hand.
void HotwordDataDropFirstStage(HotwordData* data) {
  NnModelRelease(data->first_stage_model);
  data->model_config.first_stage_hold_frames = 0;
  data->model_config.first_stage_config = nullptr;
  data->first_stage_deep_data = nullptr;
  data->first_stage_model = nullptr;
  data->first_stage_window = nullptr;
}

}  // namespace dorix
