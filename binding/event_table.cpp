#include "binding/event_table.h"

#include <cmath>

#include "binding/event_keys.h"
#include "binding/lua_versions.h"
#include "binding/result_table.h"
#include "reader/event_sink.h"
#include "reader/event_walk.h"

namespace scorlane {

namespace {

// How many fields each kind's table holds besides time, delta and kind: the
// table is made with room for them, so filling it never grows it.
int FieldCount(const EventRecord& event) {
  switch (event.kind) {
    case EventKind::kNoteOff:
    case EventKind::kNoteOn:
    case EventKind::kKeyPressure:
    case EventKind::kPitchBend:
      return 3;
    case EventKind::kControlChange:
      return event.hasValue ? 4 : 3;
    case EventKind::kProgramChange:
    case EventKind::kChannelPressure:
      return 2;
    case EventKind::kSmpteOffset:
      return 6;
    case EventKind::kTimeSignature:
      return 4;
    case EventKind::kText:
    case EventKind::kMeta:
    case EventKind::kKeySignature:
      return 2;
    case EventKind::kEndOfTrack:
      return 0;
    default:
      return 1;
  }
}

constexpr uint8_t kSmpteRateShift = 5;

}  // namespace

void EventStrings::Push(lua_State* L) {
  lua_createtable(L, kStringCount, 0);
  table_ = lua_gettop(L);
  int index = 0;
  for (const char* name : kKeyNames) Store(L, name, ++index);
  for (const char* name : kKindNames) Store(L, name, ++index);
  for (const char* name : kProblemNames) Store(L, name, ++index);
  for (const char* name : kOtherKeyNames) Store(L, name, ++index);
}

void EventStrings::Store(lua_State* L, const char* name, int index) const {
  lua_pushstring(L, name);
  lua_rawseti(L, table_, index);
}

namespace {

// The field setters of PushEvent: [.., event] -> [.., event]
struct Fields {
  lua_State* L;
  const EventStrings& strings;
  template <typename Number>
  void Whole(int key, Number value) const {
    strings.Get(L, key);
    PushWhole(L, value);
    lua_rawset(L, -3);
  }
  void Bytes(int key, const uint8_t* data, uint32_t size) const {
    strings.Get(L, key);
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    lua_rawset(L, -3);
  }
  void String(int key, int string) const {
    strings.Get(L, key);
    strings.Get(L, string);
    lua_rawset(L, -3);
  }
  void Boolean(int key, bool value) const {
    strings.Get(L, key);
    lua_pushboolean(L, value);
    lua_rawset(L, -3);
  }
};

}  // namespace

void EventStrings::PushEvent(lua_State* L, const EventRecord& event) const {
  const Fields f{L, *this};
  lua_createtable(L, 0, 3 + FieldCount(event));
  f.Whole(kKeyTime, event.time);
  f.Whole(kKeyDelta, event.delta);
  f.String(kKeyKind, kKindBase + static_cast<int>(event.kind));
  const uint8_t* b = event.bytes;
  switch (event.kind) {
    case EventKind::kNoteOff:
    case EventKind::kNoteOn:
      f.Whole(kKeyChannel, event.channel);
      f.Whole(kKeyNoteNumber, b[0]);
      f.Whole(kKeyVelocity, b[1]);
      break;
    case EventKind::kKeyPressure:
      f.Whole(kKeyChannel, event.channel);
      f.Whole(kKeyNoteNumber, b[0]);
      f.Whole(kKeyPressureValue, b[1]);
      break;
    case EventKind::kControlChange:
      f.Whole(kKeyChannel, event.channel);
      f.Whole(kKeyController, b[0]);
      f.Whole(kKeyValue, b[1]);
      if (event.hasValue) f.Whole(kKeyExtra, b[2]);
      break;
    case EventKind::kProgramChange:
      f.Whole(kKeyChannel, event.channel);
      f.Whole(kKeyProgram, b[0]);
      break;
    case EventKind::kChannelPressure:
      f.Whole(kKeyChannel, event.channel);
      f.Whole(kKeyPressureValue, b[0]);
      break;
    case EventKind::kPitchBend:
      f.Whole(kKeyChannel, event.channel);
      f.Whole(kKeyValue, event.value);
      f.Whole(kKeyBend, static_cast<int32_t>(event.value) - 8192);
      break;
    case EventKind::kSysEx:
    case EventKind::kSysExEscape:
    case EventKind::kSequencerSpecific:
      f.Bytes(kKeyData, event.data, event.size);
      break;
    case EventKind::kSequenceNumber:
      if (event.hasValue) f.Whole(kKeyNumber, event.value);
      break;
    case EventKind::kText:
      f.Whole(kKeyType, event.type);
      f.Bytes(kKeyText, event.data, event.size);
      break;
    case EventKind::kCopyright:
    case EventKind::kTrackName:
    case EventKind::kInstrumentName:
    case EventKind::kLyric:
    case EventKind::kMarker:
    case EventKind::kCuePoint:
    case EventKind::kProgramName:
    case EventKind::kDeviceName:
      f.Bytes(kKeyText, event.data, event.size);
      break;
    case EventKind::kChannelPrefix:
      f.Whole(kKeyChannel, event.channel);
      break;
    case EventKind::kPort:
      f.Whole(kKeyPort, b[0]);
      break;
    case EventKind::kEndOfTrack:
      break;
    case EventKind::kTempo:
      f.Whole(kKeyTempo, event.value);
      break;
    case EventKind::kSmpteOffset: {
      static constexpr double kRates[4] = {24, 25, 29.97, 30};
      const int rate = (b[0] >> kSmpteRateShift) & 0x03;
      Get(L, kKeyRate);
      if (rate == 2) {
        lua_pushnumber(L, kRates[rate]);
      } else {
        PushWhole(L, static_cast<int32_t>(kRates[rate]));
      }
      lua_rawset(L, -3);
      f.Whole(kKeyHours, b[0] & 0x1F);
      f.Whole(kKeyMinutes, b[1]);
      f.Whole(kKeySeconds, b[2]);
      f.Whole(kKeyFrames, b[3]);
      f.Whole(kKeySubframes, b[4]);
      break;
    }
    case EventKind::kTimeSignature:
      f.Whole(kKeyNumerator, b[0]);
      // The denominator as a plain number: 2 to the power of the byte, which a
      // Lua number holds exactly for every byte.
      Get(L, kKeyDenominator);
      if (b[1] < 31) {
        PushWhole(L, int32_t{1} << b[1]);
      } else {
        lua_pushnumber(L, static_cast<lua_Number>(std::ldexp(1.0, b[1])));
      }
      lua_rawset(L, -3);
      f.Whole(kKeyClocksPerClick, b[2]);
      f.Whole(kKeyNotated32nds, b[3]);
      break;
    case EventKind::kKeySignature:
      f.Whole(kKeySharps, static_cast<int8_t>(b[0]));
      f.Boolean(kKeyMinor, b[1] == 1);
      break;
    case EventKind::kMeta:
      f.Whole(kKeyType, event.type);
      f.Bytes(kKeyData, event.data, event.size);
      break;
  }
}

LuaEventOutput::LuaEventOutput(lua_State* L, const EventStrings& strings, EventSlots slots)
    : L_(L), strings_(strings), slots_(slots) {}

void LuaEventOutput::Header(const scorlane::Header& header) {
  lua_createtable(L_, 0, 5);
  SetOther(kKeyFormat, header.format);
  SetOther(kKeyTrackCount, header.trackCount);
  SetOther(kKeyDivision, header.division);
  if (header.division & 0x8000) {
    // A time code: frames per second (24, 25, 29 for 29.97, 30) in the
    // negated high byte, ticks per frame in the low byte.
    SetOther(kKeyFps, -static_cast<int8_t>(header.division >> 8));
    SetOther(kKeyTicksPerFrame, header.division & 0xFF);
  } else {
    SetOther(kKeyResolution, header.division);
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
  lua_rawseti(L_, -2, ++count_);
}

void LuaEventOutput::EndTrack() { lua_rawseti(L_, slots_.result, number_); }

void LuaEventOutput::UnknownChunk(const uint8_t* tag, const uint8_t* body, size_t size,
                                  int32_t tracksBefore) {
  lua_createtable(L_, 0, 3);
  OtherKey(kKeyTag);
  lua_pushlstring(L_, reinterpret_cast<const char*>(tag), kTagSize);
  lua_rawset(L_, -3);
  SetOther(kKeyAfter, tracksBefore);
  strings_.Get(L_, kKeyData);
  lua_pushlstring(L_, reinterpret_cast<const char*>(body), size);
  lua_rawset(L_, -3);
  lua_rawseti(L_, slots_.chunks, ++chunkCount_);
}

void LuaEventOutput::Problem(EventProblem problem, int32_t track, size_t offset) {
  lua_createtable(L_, 0, 3);
  strings_.Get(L_, kKeyKind);
  strings_.Get(L_, kProblemBase + static_cast<int>(problem));
  lua_rawset(L_, -3);
  if (track > 0) SetOther(kKeyTrack, track);
  SetOther(kKeyOffset, static_cast<uint64_t>(offset));
  lua_rawseti(L_, slots_.problems, ++problemCount_);
}

void LuaEventOutput::OtherKey(int key) { strings_.Get(L_, kOtherBase + key); }

template <typename Number>
void LuaEventOutput::SetOther(int key, Number value) {
  OtherKey(key);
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
  lua_settop(L, slots.chunks);
  lua_setfield(L, slots.result, kOtherKeyNames[kKeyChunks]);
  lua_setfield(L, slots.result, kOtherKeyNames[kKeyProblems]);
}

int BuildEventTable(lua_State* L) {
  const EventSource& source = *static_cast<EventSource*>(lua_touserdata(L, 1));
  EventStrings strings;
  strings.Push(L);
  PushParkingKey(L);
  const EventSlots slots = PushEventTables(L);
  LuaEventOutput output(L, strings, slots);
  EventRecordSink<LuaEventOutput> sink(output, source.bytes, source.size);
  if (!WalkEvents(source.bytes, source.size, sink)) return 0;
  FinishEventTables(L, slots);
  lua_rawset(L, LUA_REGISTRYINDEX);  // parks the result
  return 0;
}

}  // namespace scorlane
