// The calling stack as text. Nothing here allocates, so it serves a process that is dying.

#pragma once

#include <atomic>

using StackDumpWriter = void (*)(const char* line, void* argument);
using StackDumpHook = void (*)(void* const* frames, int num_frames);

// Whether lines name their function. On, unless it is changed.
extern std::atomic<bool> symbolize_stack_dumps;

// If set, it receives the frames after each dump.
extern std::atomic<StackDumpHook> stack_dump_hook;

// Writes a line for each of up to 32 frames, leaving out the innermost `skip` of the caller's.
void DumpStackTrace(int skip, StackDumpWriter writer, void* argument);

// A writer that takes no lock and keeps errno.
void WriteToStandardError(const char* line, void* unused);

// Finds no name for any address: the shipped library has none.
bool SymbolizeStub(const void* address, char* name, int size);

// The step of start-up that makes Abseil's own stack dumps use SymbolizeStub.
void InstallSymbolizer();
