// What the exported functions share: a song's table, or a file's event lists,
// built under Lua's protection from bytes that live outside it.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
#include <lua.h>
}

namespace scorlane {

enum class EventShape : uint8_t;

// What a call gives when there is no result: no values (Scorlane's own
// contract), or nil and the reason, as io.open does.
enum class OnFailure { kNoValues, kNilAndReason };

// Pushes the result table of the named file; returns 1, or, when it cannot be
// read, is not a MIDI file or memory runs out, what `onFailure` says.
int PushSongOfFile(lua_State* L, const char* fileName, OnFailure onFailure);

// The same for `size` bytes held by the caller, read in place.
int PushSongOfBytes(lua_State* L, const uint8_t* bytes, size_t size, OnFailure onFailure);

// Pushes the event lists of the named file, in `shape`; returns 1, or nil and
// the reason.
int PushEventsOfFile(lua_State* L, const char* fileName, EventShape shape);

// The same for `size` bytes held by the caller, read in place.
int PushEventsOfBytes(lua_State* L, const uint8_t* bytes, size_t size, EventShape shape);

// Pushes nil and `text`, or nil and "not enough memory" when even that
// string cannot be made; returns 2. Call it once every C++ object of the call
// is released.
int PushNilAndReason(lua_State* L, const char* text);

}  // namespace scorlane
