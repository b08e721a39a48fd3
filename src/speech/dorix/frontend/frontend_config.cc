/*
 * Describes the frontend's configuration records as tables, each tying a field's number and name
 * to a struct member, and reads them from a byte buffer. FrontendConfigRead starts at the
 * outermost table, whose nested entries name the readers of the inner records, so the inner tables
 * and readers are defined first.
 */
#include "speech/dorix/frontend/frontend_config.h"

#include "speech/dorix/memory/record.h"

namespace dorix {
namespace {

// The upper limit is field 3 and the lower one field 4. If the two were swapped, a valid range
// would come out reversed and HasSoundBandLimits would turn it down. FilterbankData's
// input_correction_bits has no field here, as it depends on the FFT's size.
constexpr auto kFilterbankConfigFields = Record<FilterbankConfig>(
    "FilterbankConfig",  //
    Optional(1, "bits_NOT_USED", &FilterbankConfig::bits_NOT_USED),
    Required(2, "channels", &FilterbankConfig::channels),
    Required(3, "upper_band_limit", &FilterbankConfig::upper_band_limit),
    Required(4, "lower_band_limit", &FilterbankConfig::lower_band_limit),
    Required(5, "output_scale", &FilterbankConfig::output_scale),
    Optional(6, "use_sqrt_correction_scale", &FilterbankConfig::use_sqrt_correction_scale));

// Wraps the table's Read in a plain function, which is what the outer table passes to Nested.
FilterbankConfig* FilterbankConfigRead(ByteBuffer* cursor, FilterbankConfig* out, bool* ok,
                                       MemoryArena* arena) {
  return kFilterbankConfigFields.Read(cursor, out, ok, arena);
}

// No field is required, so a record may leave out any of them.
constexpr auto kSpectralSubtractionConfigFields = Record<SpectralSubtractionConfig>(
    "SpectralSubtractionConfig",  //
    Optional(1, "smoothing", &SpectralSubtractionConfig::smoothing),
    Optional(2, "min_signal_remaining", &SpectralSubtractionConfig::min_signal_remaining),
    Optional(3, "clamping", &SpectralSubtractionConfig::clamping),
    Optional(4, "smoothing_bits", &SpectralSubtractionConfig::smoothing_bits),
    Optional(5, "alternate_smoothing", &SpectralSubtractionConfig::alternate_smoothing));

SpectralSubtractionConfig* SpectralSubtractionConfigRead(ByteBuffer* cursor,
                                                         SpectralSubtractionConfig* out, bool* ok,
                                                         MemoryArena* arena) {
  return kSpectralSubtractionConfigFields.Read(cursor, out, ok, arena);
}

// The mode also bears on cost: FrontendFrameOperations adds kOperationsPerFloatGain per channel
// when the data's mode is PcanMode::kFloat.
constexpr auto kPcanAutoGainControlConfigFields = Record<PcanAutoGainControlConfig>(
    "PcanAutoGainControlConfig",  //
    Optional(1, "mode", &PcanAutoGainControlConfig::mode),
    Optional(2, "strength", &PcanAutoGainControlConfig::strength),
    Optional(3, "offset", &PcanAutoGainControlConfig::offset),
    Optional(4, "gain_bits", &PcanAutoGainControlConfig::gain_bits));

PcanAutoGainControlConfig* PcanAutoGainControlConfigRead(ByteBuffer* cursor,
                                                         PcanAutoGainControlConfig* out, bool* ok,
                                                         MemoryArena* arena) {
  return kPcanAutoGainControlConfigFields.Read(cursor, out, ok, arena);
}

// The gains are plain factors and the times are in milliseconds; AutoGainControlDataInit converts
// them to Q9 and to samples. A max_signal_gain of 4 becomes 2048, and a ramp_step_ms of 10 at
// 16000 Hz becomes 160. A buffer_ms of 0 makes that function fail even when enabled is 0.
constexpr auto kAutoGainControlConfigFields = Record<AutoGainControlConfig>(
    "AutoGainControlConfig",  //
    Optional(1, "enabled", &AutoGainControlConfig::enabled),
    Optional(2, "max_signal_gain", &AutoGainControlConfig::max_signal_gain),
    Optional(3, "max_noise_gain", &AutoGainControlConfig::max_noise_gain),
    Optional(4, "max_snr", &AutoGainControlConfig::max_snr),
    Optional(5, "buffer_ms", &AutoGainControlConfig::buffer_ms),
    Optional(6, "ramp_step_ms", &AutoGainControlConfig::ramp_step_ms));

AutoGainControlConfig* AutoGainControlConfigRead(ByteBuffer* cursor, AutoGainControlConfig* out,
                                                 bool* ok, MemoryArena* arena) {
  return kAutoGainControlConfigFields.Read(cursor, out, ok, arena);
}

// Of the four nested records only the filterbank's is required. Despite its name,
// OBSOLETE_stacker_step has a counterpart in FrontendData that is in use: it sets how far
// FrontendAdvanceStacker moves the window. A step of 2 with 160 samples per frame step gives a
// window every 320 samples.
constexpr auto kFrontendConfigFields = Record<FrontendConfig>(
    "FrontendConfig",  //
    Required(1, "frame_step_ms", &FrontendConfig::frame_step_ms),
    Required(2, "frame_size_ms", &FrontendConfig::frame_size_ms),
    Required(3, "window_preemp", &FrontendConfig::window_preemp),
    Required(4, "stacker_left_context", &FrontendConfig::stacker_left_context),
    Required(5, "stacker_right_context", &FrontendConfig::stacker_right_context),
    Optional(6, "OBSOLETE_stacker_step", &FrontendConfig::OBSOLETE_stacker_step),
    Required(7, "filterbank_config", &FrontendConfig::filterbank_config,
             Nested(FilterbankConfigRead)),
    Optional(8, "spectral_subtraction_config", &FrontendConfig::spectral_subtraction_config,
             Nested(SpectralSubtractionConfigRead)),
    Optional(9, "auto_gain_control_config", &FrontendConfig::auto_gain_control_config,
             Nested(AutoGainControlConfigRead)),
    Optional(10, "auto_scale_fft_input", &FrontendConfig::auto_scale_fft_input),
    Optional(11, "pcan_auto_gain_control_config", &FrontendConfig::pcan_auto_gain_control_config,
             Nested(PcanAutoGainControlConfigRead)),
    Optional(12, "apply_log_to_filterbank_output",
             &FrontendConfig::apply_log_to_filterbank_output));

}  // namespace

// The one reader that other files can call. The arena is passed on to the table's Read, as in the
// nested readers.
FrontendConfig* FrontendConfigRead(ByteBuffer* cursor, FrontendConfig* out, bool* ok,
                                   MemoryArena* arena) {
  return kFrontendConfigFields.Read(cursor, out, ok, arena);
}

}  // namespace dorix
