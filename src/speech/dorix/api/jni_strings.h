// Makes Java strings of the texts in model files, which may hold any bytes at all.

#pragma once

#include <jni.h>

#include <string_view>

namespace dorix {

// Reads `text` as UTF-8, standard or modified, up to its first NUL or its end; a byte that is
// neither becomes U+FFFD. Returns null when the VM is out of memory, and may throw std::bad_alloc.
jstring JniNewString(JNIEnv* env, std::string_view text);

}  // namespace dorix
