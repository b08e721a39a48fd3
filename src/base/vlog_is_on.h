// Verbose logging, switched on for the whole process or by module:
//
//   VLOG(2) << "Only when this file's level is 2 or more.";
//
// A module is a source file's name without its directory, extension and "-inl". In a pattern, "*"
// is any run and "?" any one character; a pattern with a "/" is matched against the directory too.
// Any thread may use all of this.

#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/logging.h"

// The level of the modules that no pattern matches.
extern std::atomic<int32_t> FLAGS_v;

// Gives the pattern a level, and returns the level of the newest pattern that equals or matches it
// (FLAGS_v when none does). A pattern that an earlier one already matches is not added. Where
// several match a module, the newest holds.
int SetVLOGLevel(std::string_view pattern, int level);

// Sets the levels of a list such as "foo=2,bar*=1". As a flag's validator it accepts every value.
bool ParseVModule(const char* flag_name, const std::string& value);

// The step of start-up that offers ParseVModule to the flag registry and applies the setting.
void InitVModule();

// What one statement remembers of its level. It starts as 0.
using VLogSite = std::atomic<uint32_t>;

// Takes no lock, and keeps errno.
bool VLogIsOn(VLogSite* site, int level, const char* file);

#define VLOG_IS_ON(level)        \
  VLogIsOn(                      \
      [] {                       \
        static VLogSite site{0}; \
        return &site;            \
      }(),                       \
      level, __FILE__)

#define VLOG(level) \
  for (bool is_on = VLOG_IS_ON(level); is_on; is_on = false) LOG(INFO).SetVerbosity(level)
