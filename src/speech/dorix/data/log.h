#pragma once

namespace speech_data {

// Writes to the Android log at error priority, under the tag of the streams and their readers.
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2), cold));

// The same, for a reader to return: it is always false.
bool FailWith(const char* format, ...) __attribute__((format(printf, 1, 2), cold));

}  // namespace speech_data
