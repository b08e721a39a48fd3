// The echo canceller's configuration, as it is read from a file. Every field is optional, and no
// value is checked until EchoCancellerDataAlloc. See docs/formats.md.

#pragma once

#include <cstdint>
#include <variant>

#include "speech/dorix/memory/byte_buffer.h"
#include "speech/dorix/memory/memory_arena.h"

namespace dorix {

struct AlignerConfig {
  int32_t min_reference_signal_ms = 1200;
  int32_t max_reference_signal_ms = 1200;
  int32_t min_mixed_signal_ms = 900;
  int32_t max_mixed_signal_ms = 900;
  float latch_threshold = 0.14f;
  int32_t signal_step_ms = 100;
  uint32_t slide_reference_signal = 0;
};

struct CrossCorrelationConfig {
  int32_t max_lag = 2;  // In frames.
  float forgetting_factor = 0.99f;
};

struct SubbandEraserConfig {
  CrossCorrelationConfig cross_correlation_config;
  uint16_t predictor_order = 3;
  uint32_t update_rate = 30;
  float threshold = 0;
  uint16_t prediction_coefficient_history_ms = 0;
};

struct LPCEraserConfig {
  SubbandEraserConfig subband_eraser_config;
};

struct EmptyStruct {
  uint32_t empty_field = 0;
};

enum EraserType : uint32_t {
  kEraserTypeOriginal = 0,
  kEraserTypeLpc = 1,
};

enum EraserDataType : uint32_t {
  kEraserDataTypeFloat = 0,
  kEraserDataTypeFixed = 1,
};

struct EraserConfig {
  int32_t support_ms = 128;
  int32_t frequency_smoothing_iterations = 3;
  EraserType eraser_type = kEraserTypeOriginal;
  std::variant<EmptyStruct, LPCEraserConfig> additional_config;  // By `eraser_type`.
  EraserDataType eraser_data_type = kEraserDataTypeFloat;
};

struct EchoCancellerConfig {
  AlignerConfig aligner_config;
  EraserConfig eraser_config;
  int32_t sample_buffer_history_ms = 64;
  int32_t precomputed_alignment = -1;  // The echo's delay in samples; negative to have it found.
};

// The configuration keeps no pointer into the bytes or the arena.
EchoCancellerConfig* EchoCancellerConfigRead(ByteBuffer* cursor, EchoCancellerConfig* out, bool* ok,
                                             MemoryArena* arena);

}  // namespace dorix
