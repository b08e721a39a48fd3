#pragma once

namespace qev {

// Registers a float and a quantised factory for each layer kind. Part of the library's start-up;
// any call after the first does nothing.
void RegisterBuiltinLayerFactories();

}  // namespace qev
