// Turns a file's bytes into its event lists: one Lua table per event.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "binding/lua_versions.h"
#include "smf/chunks.h"
#include "smf/event_kinds.h"
#include "smf/event_record.h"

namespace scorlane {

// How each track's events are handed out: a table per event with named
// fields, or one array per field (a column) per track.
enum class EventShape : uint8_t { kTables, kColumns };

struct TrackColumnCounts;

// The bytes an event-table build reads, and for columns the counts of their
// tracks. Both stay alive, outside the protected call, for as long as the
// build runs; their owner releases them on every path.
struct EventSource {
  const uint8_t* bytes;
  size_t size;
  EventShape shape;
  const std::vector<TrackColumnCounts>* columnCounts;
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
  // Pushes the value of one of the event's fields. [..] -> [.., value]
  void PushField(lua_State* L, const FieldSpec& field, const EventRecord& event) const;

 private:
  void Store(lua_State* L, const char* name, int index) const;

  int table_ = 0;  // stack index of the list
};

// Inline: it runs for every field of every event.
inline void EventStrings::PushField(lua_State* L, const FieldSpec& field, const EventRecord& event) const {
  switch (field.form) {
    case Form::kBytes:
      lua_pushlstring(L, reinterpret_cast<const char*>(event.data), event.size);
      break;
    case Form::kFlag:
      lua_pushboolean(L, FieldNumber(field, event) != 0);
      break;
    // The forms of nearly every event (notes, controllers), pushed straight.
    case Form::kDataByte:
      PushWhole(L, SlotByte(field.slot, event));
      break;
    case Form::kWhole:
      if (field.slot == Slot::kValue) {
        PushWhole(L, event.value);
      } else {
        PushWhole(L, SlotByte(field.slot, event));
      }
      break;
    default: {
      // Whole numbers as integers where the Lua has them (a denominator of
      // 2^31 and more, a frame rate of 29.97 stay floats).
      const double number = FieldNumber(field, event);
      if (number == std::floor(number) && std::fabs(number) < 2147483648.0) {
        PushWhole(L, static_cast<int64_t>(number));
      } else {
        lua_pushnumber(L, static_cast<lua_Number>(number));
      }
    }
  }
}

// Stack slots of a build's tables. The current track's list stands above them
// while it is read.
struct EventSlots {
  int result;
  int problems;
  int chunks;
};

// Pushes the result, problems and chunks tables. [..] -> [.., result, problems, chunks]
EventSlots PushEventTables(lua_State* L);
// Sets the problems and chunks into the result. [.., result, problems, chunks] -> [.., result]
void FinishEventTables(lua_State* L, EventSlots slots);

// The Lua output of an EventRecordSink: each event's table goes into its
// track's list as it is read. Its state is plain data, so Lua errors may jump
// over it.
class LuaEventOutput {
 public:
  LuaEventOutput(lua_State* L, const EventStrings& strings, EventSlots slots);

  void Header(const scorlane::Header& header);
  void BeginTrack(int32_t number);     // [..] -> [.., track]
  void Event(const EventRecord& record);  // [.., track] -> [.., track]
  void EndTrack();                     // [.., track] -> [..]
  void UnknownChunk(const uint8_t* tag, const uint8_t* body, size_t size, int32_t tracksBefore);
  void Problem(EventProblem problem, int32_t track, size_t offset);

 private:
  // Pushes the string `string` of the list (a KeyString).
  void OtherKey(int string);
  // Sets the key (an EventOtherKey, HeaderKey or ChunkKey) to a whole number.
  template <typename Key, typename Number>
  void SetOther(Key key, Number value);

 protected:
  lua_State* L_;
  const EventStrings& strings_;
  EventSlots slots_;
  int32_t number_ = 0;  // the current track's number
  int count_ = 0;
  int problemCount_ = 0;
  int chunkCount_ = 0;
};

}  // namespace scorlane
