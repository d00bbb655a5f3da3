// Turns a file's bytes into its event lists in columns: per track, one array
// per field (`time`, `delta`, `kind`, `channel`, `notenum`, ...), an event's
// values at its index in each. A field the event's kind lacks is a hole.
// Far less for Lua to make and keep than a table per event, for big songs and
// batch work.
#pragma once

#include <vector>

#include "binding/event_table.h"

namespace scorlane {

// The output of an EventRecordSink that keeps each track's records until its
// end, then makes its columns one at a time, each at its final size. The
// header, the problems and the chunks are the table shape's.
class LuaColumnOutput : public LuaEventOutput {
 public:
  LuaColumnOutput(lua_State* L, const EventStrings& strings, EventSlots slots,
                  std::vector<EventRecord>* records);

  void BeginTrack(int32_t number);
  void Event(const EventRecord& record);  // raises "not enough memory" when the list cannot grow
  void EndTrack();

 private:
  void PushColumn(EventKey key, int count, int last) const;  // [..] -> [.., column]

  std::vector<EventRecord>& records_;  // the current track's; owned outside the build
};

}  // namespace scorlane
