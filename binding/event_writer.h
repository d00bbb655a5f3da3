// Writes the event form that `events` gives (header, tracks, events, chunks)
// as the bytes of a Standard MIDI File, checking every field on the way.
#pragma once

extern "C" {
#include <lua.h>
}

namespace scorlane {

// write(events [, options]) -> bytes. Raises an error that names the track,
// the event and the field for input it cannot write; returns nil and a message
// when memory runs out. Its one upvalue is a WriteWorker closure.
int WriteEventsToString(lua_State* L);

// save(events, path [, options]) -> true, or nil and a message. The bytes go
// to a new file in the target's folder, renamed over the target only when all
// of them are written. Raises as write does for input it cannot write. Its one
// upvalue is a WriteWorker closure.
int SaveEvents(lua_State* L);

// The protected half of both: reads the events and hands them to the writer.
// Made once, when the module opens, so that calling it allocates nothing
// outside Lua's protection.
int WriteWorker(lua_State* L);

}  // namespace scorlane
