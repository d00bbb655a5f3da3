// Turns a file's bytes into its event lists in columns: per track, one array
// per field (`time`, `delta`, `kind`, `channel`, `notenum`, ...), an event's
// values at its index in each. A field the event's kind lacks is a hole.
// Far less for Lua to make and keep than a table per event, for big songs and
// batch work.
//
// Two walks over the bytes: the first, in plain C++, counts each track's
// events and fields, so that the second makes every column at its final size
// and fills it as the events come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "binding/event_table.h"

namespace scorlane {

// What one track's columns hold: its events, and for each key the events
// that have it and the index of the last.
struct TrackColumnCounts {
  int32_t events = 0;
  int32_t count[kEventKeyCount] = {};
  int32_t last[kEventKeyCount] = {};
};

// The counts of every track of the bytes, in file order. False when memory
// runs out; never throws. Bytes that are no MIDI file give no tracks.
bool CountColumns(const uint8_t* bytes, size_t size, std::vector<TrackColumnCounts>* tracks) noexcept;

// The output of an EventRecordSink that puts each event's values into its
// track's columns. The header, the problems and the chunks are the table
// shape's. A track's columns stand on the stack while it is read, as many as
// the slots every C function has allow; the rest in a list beside them.
class LuaColumnOutput : public LuaEventOutput {
 public:
  LuaColumnOutput(lua_State* L, const EventStrings& strings, EventSlots slots,
                  const std::vector<TrackColumnCounts>& counts);

  void BeginTrack(int32_t number);        // [..] -> [.., track, list, columns...]
  void Event(const EventRecord& record);  // [.., track, list, columns...] unchanged
  void EndTrack();                        // [.., track, list, columns...] -> [..]

 private:
  void Put(EventKey key);  // [.., value] -> [..]: the value at the event's index

  const std::vector<TrackColumnCounts>& counts_;
  size_t trackIndex_ = 0;  // into counts_, the next track's
  int top_ = 0;            // the stack's top below the current track
  int list_ = 0;           // stack index of the list of columns that have no slot
  int slot_[kEventKeyCount] = {};  // stack index of a key's column; 0 in the list
  int32_t index_ = 0;      // the current event's
};

}  // namespace scorlane
