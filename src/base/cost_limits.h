// What a model or configuration file may cost, however small the file is.

#pragma once

#include <cstdint>

// The memory that one object may take, beyond the size of its file.
inline constexpr int64_t kMaxObjectBytes = int64_t{256} << 20;

// The multiply-adds, or steps of like cost, that one component may spend on one frame.
inline constexpr int64_t kMaxOperationsPerFrame = int64_t{1} << 28;
