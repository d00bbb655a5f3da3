// Turns a file's bytes into its event lists: one Lua table per event.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
#include <lua.h>
}

#include "reader/event_record.h"

namespace scorlane {

// The bytes an event-table build reads. They stay alive, outside the protected
// call, for as long as the build runs.
struct EventSource {
  const uint8_t* bytes;
  size_t size;
};

// A lua_CFunction for CallProtected, whose light userdata is an EventSource.
// Builds the event table and parks it in the registry for TakeParkedResult;
// parks nothing when the bytes are not a MIDI file or the Lua stack cannot grow.
int BuildEventTable(lua_State* L);

// The key and kind strings an event table uses, made once in a list on the
// stack, so that every event sets its fields without hashing a C string again.
// A list rather than a hundred stack slots: a stack grown that far is shrunk
// again by the collector after the call, and that reallocation can fail.
class EventStrings {
 public:
  // Pushes the list of strings. [..] -> [.., strings]
  void Push(lua_State* L);
  // Pushes the string `index` (a Key, or an offset past the keys). [..] -> [.., string]
  void Get(lua_State* L, int index) const { lua_rawgeti(L, table_, index + 1); }
  // Pushes one event's table. [..] -> [.., event]
  void PushEvent(lua_State* L, const EventRecord& event) const;

 private:
  void Store(lua_State* L, const char* name, int index) const;

  int table_ = 0;  // stack index of the list
};

}  // namespace scorlane
