// What the exported functions share: a song's table, or a file's event lists,
// built under Lua's protection from bytes that live outside it.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
#include <lua.h>
}

namespace scorlane {

// Pushes the result table of the named file; returns 1, or 0 (no values) when
// it cannot be read, is not a MIDI file, or memory runs out.
int PushSongOfFile(lua_State* L, const char* fileName);

// The same for `size` bytes held by the caller, read in place.
int PushSongOfBytes(lua_State* L, const uint8_t* bytes, size_t size);

// Pushes the event lists of the named file; returns 1, or 0 as above.
int PushEventsOfFile(lua_State* L, const char* fileName);

// The same for `size` bytes held by the caller, read in place.
int PushEventsOfBytes(lua_State* L, const uint8_t* bytes, size_t size);

}  // namespace scorlane
