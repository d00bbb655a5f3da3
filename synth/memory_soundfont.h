// A SoundFont read from bytes in memory rather than from a file, so that one
// packed inside a game's archive loads as it is: FluidSynth's own loader,
// given callbacks that read the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "synth/fluid_api.h"

namespace scorlane {

// Adds to `synth` a loader that reads the names MemorySoundFontName makes.
// Returns false when the loader cannot be made.
bool AddMemoryLoader(const FluidApi& api, FluidSettings* settings, FluidSynth* synth);

// The name under which the loader reads the `size` bytes at `bytes`; they
// must live until the SoundFont is loaded. FluidSynth copies what it keeps.
constexpr size_t kMemoryNameSize = 64;
void MemorySoundFontName(const uint8_t* bytes, size_t size, char (&name)[kMemoryNameSize]);

// Whether, since the last call on this thread, the loader could not open the
// bytes for want of memory, or was never asked for them (FluidSynth could not
// keep it); clears both.
bool MemoryLoaderRanShort();

}  // namespace scorlane
