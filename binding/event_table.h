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

// The key and kind strings an event table uses, pushed once onto the stack so
// that every event sets its fields without hashing a C string again.
class EventStrings {
 public:
  // Pushes the strings; false, having pushed nothing, when the stack cannot grow.
  bool Push(lua_State* L);
  // Pushes one event's table. [..] -> [.., event]
  void PushEvent(lua_State* L, const EventRecord& event) const;
  int base() const { return base_; }

 private:
  int base_ = 0;  // stack index of the first string
};

}  // namespace scorlane
