/*
 * Fills the Lua tables of a song's events while a walk over its bytes calls back into an output
 * object. BuildEventTable lays out the stack first: the string list, the parking key, then the
 * result, problems and chunks tables, which the output reaches by absolute index. The walk feeds
 * an EventRecordSink, and that calls the output, which keeps the open track's list on top of the
 * stack, appends events to it and moves it into the result when the track ends.
 */
#include "binding/event_table.h"

#include <cmath>

#include "binding/event_columns.h"
#include "binding/event_keys.h"
#include "binding/lua_versions.h"
#include "binding/result_table.h"
#include "reader/event_sink.h"
#include "reader/event_walk.h"

namespace scorlane {

void EventStrings::Push(lua_State* L) {
  lua_createtable(L, kStringCount, 0);
  table_ = lua_gettop(L);
  // The loops must run in the order of the bases in event_keys.h, since Get finds a string only by
  // its position. Positions are one higher than the constants: key 0 lies at 1, the first kind
  // (kKindBase) at kEventKeyCount + 1.
  int index = 0;
  for (const char* name : kEventKeyNames) Store(L, name, ++index);
  for (const KindSpec& kind : kKinds) Store(L, kind.name, ++index);
  for (const char* name : kProblemNames) Store(L, name, ++index);
  for (const char* name : kHeaderKeyNames) Store(L, name, ++index);
  for (const char* name : kChunkKeyNames) Store(L, name, ++index);
  for (const char* name : kOtherKeyNames) Store(L, name, ++index);
}

void EventStrings::Store(lua_State* L, const char* name, int index) const {
  lua_pushstring(L, name);
  lua_rawseti(L, table_, index);
}

void EventStrings::PushEvent(lua_State* L, const EventRecord& event) const {
  const KindSpec& kind = SpecOf(event.kind);
  // Only the last field is tested for kFlagged, so the size below is exact only while a flagged
  // field stands last in its kind.
  const bool flaggedAbsent = !event.hasValue && kind.fieldCount > 0 &&
                             kind.fields[kind.fieldCount - 1].presence == Presence::kFlagged;
  // Made with room for every field, so filling it never grows it.
  lua_createtable(L, 0, 3 + kind.fieldCount - (flaggedAbsent ? 1 : 0));
  Get(L, KeyString(EventKey::kTime));
  PushWhole(L, event.time);
  lua_rawset(L, -3);
  Get(L, KeyString(EventKey::kDelta));
  PushWhole(L, event.delta);
  lua_rawset(L, -3);
  Get(L, KeyString(EventKey::kKind));
  Get(L, kKindBase + static_cast<int>(event.kind));
  lua_rawset(L, -3);
  for (int i = 0; i < kind.fieldCount; ++i) {
    const FieldSpec& field = kind.fields[i];
    if (!FieldPresent(field, event)) continue;
    Get(L, KeyString(field.key));
    PushField(L, field, event);
    lua_rawset(L, -3);
  }
}

LuaEventOutput::LuaEventOutput(lua_State* L, const EventStrings& strings, EventSlots slots)
    : L_(L), strings_(strings), slots_(slots) {}

void LuaEventOutput::Header(const scorlane::Header& header) {
  lua_createtable(L_, 0, 5);
  SetOther(HeaderKey::kFormat, header.format);
  SetOther(HeaderKey::kTrackCount, header.trackCount);
  SetOther(HeaderKey::kDivision, header.division);
  // For example, a division of 0xE728 has the high byte 0xE7, which is -25 as a signed byte, so
  // fps is 25 and the ticks per frame are 0x28 = 40.
  if (header.division & kDivisionTimeCode) {
    // A time code: frames per second (24, 25, 29 for 29.97, 30) in the
    // negated high byte, ticks per frame in the low byte.
    SetOther(HeaderKey::kFps, -static_cast<int8_t>(header.division >> 8));
    SetOther(HeaderKey::kTicksPerFrame, header.division & 0xFF);
  } else {
    SetOther(HeaderKey::kResolution, header.division);
  }
  lua_setfield(L_, slots_.result, kOtherKeyNames[kKeyHeader]);
}

void LuaEventOutput::BeginTrack(int32_t number) {
  number_ = number;
  count_ = 0;
  lua_createtable(L_, 0, 0);
}

void LuaEventOutput::Event(const EventRecord& record) {
  strings_.PushEvent(L_, record);
  // The track's list must be directly below the event here, so a problem or chunk reported
  // mid-track has to pop all it pushed.
  lua_rawseti(L_, -2, ++count_);
}

void LuaEventOutput::EndTrack() { lua_rawseti(L_, slots_.result, number_); }

void LuaEventOutput::UnknownChunk(const uint8_t* tag, const uint8_t* body, size_t size,
                                  int32_t tracksBefore) {
  lua_createtable(L_, 0, 3);
  OtherKey(KeyString(ChunkKey::kTag));
  lua_pushlstring(L_, reinterpret_cast<const char*>(tag), kTagSize);
  lua_rawset(L_, -3);
  SetOther(ChunkKey::kAfter, tracksBefore);
  strings_.Get(L_, KeyString(ChunkKey::kData));
  lua_pushlstring(L_, reinterpret_cast<const char*>(body), size);
  lua_rawset(L_, -3);
  lua_rawseti(L_, slots_.chunks, ++chunkCount_);
}

void LuaEventOutput::Problem(EventProblem problem, int32_t track, size_t offset) {
  lua_createtable(L_, 0, 3);
  strings_.Get(L_, KeyString(EventKey::kKind));
  strings_.Get(L_, kProblemBase + static_cast<int>(problem));
  lua_rawset(L_, -3);
  // A problem with track 0 belongs to no track, and its table has no track key.
  if (track > 0) SetOther(kKeyTrack, track);
  SetOther(kKeyOffset, static_cast<uint64_t>(offset));
  lua_rawseti(L_, slots_.problems, ++problemCount_);
}

void LuaEventOutput::OtherKey(int string) { strings_.Get(L_, string); }

template <typename Key, typename Number>
void LuaEventOutput::SetOther(Key key, Number value) {
  OtherKey(KeyString(key));
  PushWhole(L_, value);
  lua_rawset(L_, -3);
}

EventSlots PushEventTables(lua_State* L) {
  lua_createtable(L, 0, 0);
  const int result = lua_gettop(L);
  lua_createtable(L, 0, 0);
  lua_createtable(L, 0, 0);
  return EventSlots{result, result + 1, result + 2};
}

void FinishEventTables(lua_State* L, EventSlots slots) {
  // Drops whatever stands above the chunks, as each lua_setfield takes the top value: first
  // chunks, then problems.
  lua_settop(L, slots.chunks);
  lua_setfield(L, slots.result, kOtherKeyNames[kKeyChunks]);
  lua_setfield(L, slots.result, kOtherKeyNames[kKeyProblems]);
}

int BuildEventTable(lua_State* L) {
  const EventSource& source = *static_cast<EventSource*>(lua_touserdata(L, 1));
  EventStrings strings;
  strings.Push(L);
  // Pushed before the result, because the closing lua_rawset needs the key right below its value.
  PushParkingKey(L);
  const EventSlots slots = PushEventTables(L);
  bool read;
  // The output's methods are not virtual: the sink's template argument selects the column
  // versions, so each shape needs its own sink. Only the column shape reads columnCounts, which
  // must then not be null.
  if (source.shape == EventShape::kColumns) {
    LuaColumnOutput output(L, strings, slots, *source.columnCounts);
    EventRecordSink<LuaColumnOutput> sink(output, source.bytes, source.size);
    read = WalkEvents(source.bytes, source.size, sink);
  } else {
    LuaEventOutput output(L, strings, slots);
    EventRecordSink<LuaEventOutput> sink(output, source.bytes, source.size);
    read = WalkEvents(source.bytes, source.size, sink);
  }
  if (!read) return 0;
  FinishEventTables(L, slots);
  lua_rawset(L, LUA_REGISTRYINDEX);  // parks the result
  return 0;
}

}  // namespace scorlane
