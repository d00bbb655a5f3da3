// libFuzzer target: the event lists of the input's bytes, read in place through
// the native module, in a real Lua state, with a walk over every value. Where
// the bytes also load as a song, each of its tracks must hold one note per
// sounding note-on among the same track's events: the two readings of a track
// are one loop with two sinks, and must not drift apart. The events in columns
// must hold as many events per track as the tables. The bytes are read as a
// rhythm-game chart too, as tables and in columns, with options the input's
// last byte picks: a chart exactly where there are events, and the same
// number of guitar chords in either shape, and in the packs the records
// come in for LuaJIT to unpack (as many, each pack whole). Only inputs whose events end
// before tick 100,000 are read as charts: beat lines run to a chart's last
// tick, and most inputs end billions of ticks on, where 100,000 lines each
// would slow the whole target to a crawl (the cap has a test of its own).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "fuzz/walk_table.h"

extern "C" int luaopen_scorlane_core(lua_State* L);

namespace {

// Calls field `name` of the module (at index 1) on the input (at index 2);
// leaves its one result, or nil, on the stack.
void Call(lua_State* L, const char* name, bool inColumns = false) {
  lua_getfield(L, 1, name);
  lua_pushvalue(L, 2);
  if (inColumns) {
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "columns");
    lua_setfield(L, -2, "shape");
  }
  if (lua_pcall(L, inColumns ? 2 : 1, 1, 0) != 0) std::abort();  // these never raise
}

// The note-ons of the events list at `events` that start a note in a song.
size_t SoundingNoteOns(lua_State* L, int events) {
  size_t count = 0;
  for (int i = 1;; ++i) {
    lua_rawgeti(L, events, i);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      return count;
    }
    lua_getfield(L, -1, "kind");
    lua_getfield(L, -2, "velocity");
    lua_getfield(L, -3, "notenum");
    const char* kind = lua_tostring(L, -3);
    if (std::strcmp(kind, "noteon") == 0 && lua_tonumber(L, -2) > 0 && lua_tonumber(L, -1) < 128) {
      ++count;
    }
    lua_pop(L, 4);
  }
}

// Reads the input (at index 2) as a chart with the module's chart (at index 1)
// and the options `pick` chooses; leaves the chart, or nil, on the stack, and
// with `packs` the list of packs and the constants, or two nils.
void Chart(lua_State* L, uint8_t pick, bool inColumns, bool packs = false) {
  lua_getfield(L, 1, "chart");
  lua_pushvalue(L, 2);
  lua_createtable(L, 0, 4);
  lua_pushboolean(L, 1);
  lua_setfield(L, -2, "bytes");
  lua_pushboolean(L, packs);
  lua_setfield(L, -2, "packs");
  lua_createtable(L, 0, 6);  // the caller's options
  if (pick & 1) lua_pushinteger(L, pick), lua_setfield(L, -2, "hopoThreshold");
  if (pick & 2) lua_pushinteger(L, pick >> 2), lua_setfield(L, -2, "sustainCutoff");
  if (pick & 4) lua_pushinteger(L, 103), lua_setfield(L, -2, "starPowerNote");
  if (pick & 8) lua_pushinteger(L, 116), lua_setfield(L, -2, "starPowerNote");
  if (pick & 16) lua_pushinteger(L, pick), lua_setfield(L, -2, "chordSnap");
  lua_pushboolean(L, pick & 32);
  lua_setfield(L, -2, "chordFretStrum");
  lua_pushstring(L, inColumns ? "columns" : "tables");
  lua_setfield(L, -2, "shape");
  lua_setfield(L, -2, "options");
  lua_createtable(L, 0, 3);  // song.ini's values
  if (pick & 64) lua_pushliteral(L, "1"), lua_setfield(L, -2, "pro_drums");
  if (pick & 128) lua_pushliteral(L, "0"), lua_setfield(L, -2, "five_lane_drums");
  if (pick & 1) lua_pushliteral(L, "true"), lua_setfield(L, -2, "eighthnote_hopo");
  lua_setfield(L, -2, "ini");
  if (packs) {
    if (lua_pcall(L, 2, 3, 0) != 0) std::abort();  // never raises
  } else if (lua_pcall(L, 2, 1, 0) != 0) {
    std::abort();
  }
}

// Checks the packs of the chart at `chart` (list of packs at `pending`): each
// a table, a pack of whole records, a count and a description, and the
// guitar's Expert pack of `chords` records.
void CheckPacks(lua_State* L, int chart, int pending, size_t chords) {
  const size_t length = lua_objlen(L, pending);
  if (length % 4 != 0) std::abort();
  lua_getfield(L, chart, "parts");
  lua_getfield(L, -1, "guitar");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "expert");
  } else {
    lua_pushnil(L);
  }
  const int expert = lua_gettop(L);
  bool expertFound = lua_isnil(L, expert);
  for (size_t i = 1; i <= length; i += 4) {
    lua_rawgeti(L, pending, static_cast<int>(i));
    lua_rawgeti(L, pending, static_cast<int>(i + 1));
    lua_rawgeti(L, pending, static_cast<int>(i + 2));
    lua_rawgeti(L, pending, static_cast<int>(i + 3));
    if (!lua_istable(L, -4) || !lua_isuserdata(L, -3) || !lua_isnumber(L, -2) || !lua_isstring(L, -1)) {
      std::abort();
    }
    const auto count = static_cast<size_t>(lua_tonumber(L, -2));
    const size_t bytes = lua_objlen(L, -3);
    if (count == 0 ? bytes != 0 : bytes % count != 0 || bytes / count % 8 != 0) std::abort();
    if (lua_rawequal(L, -4, expert)) {
      if (count != chords) std::abort();
      expertFound = true;
    }
    lua_pop(L, 4);
  }
  if (!expertFound) std::abort();
  lua_settop(L, expert - 3);
}

// The last tick of the event lists at `events`.
double LastTick(lua_State* L, int events) {
  double last = 0;
  for (int track = 1;; ++track) {
    lua_rawgeti(L, events, track);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      return last;
    }
    lua_rawgeti(L, -1, static_cast<int>(lua_objlen(L, -1)));
    if (lua_istable(L, -1)) {
      lua_getfield(L, -1, "time");
      if (lua_tonumber(L, -1) > last) last = lua_tonumber(L, -1);
      lua_pop(L, 1);
    }
    lua_pop(L, 2);
  }
}

// The guitar's Expert chords of the chart at `chart` (tables or columns), or 0.
size_t ExpertChords(lua_State* L, int chart, bool inColumns) {
  lua_getfield(L, chart, "parts");
  lua_getfield(L, -1, "guitar");
  if (lua_isnil(L, -1)) {
    lua_pop(L, 2);
    return 0;
  }
  lua_getfield(L, -1, "expert");
  if (inColumns) lua_getfield(L, -1, "tick");
  const size_t chords = lua_objlen(L, -1);
  lua_pop(L, inColumns ? 4 : 3);
  return chords;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lua_State* L = luaL_newstate();
  lua_pushcfunction(L, luaopen_scorlane_core);
  lua_call(L, 0, 1);                                                // 1: the module
  lua_pushlstring(L, reinterpret_cast<const char*>(data), size);    // 2: the bytes
  Call(L, "eventsbytes");                                           // 3: events
  Call(L, "loadbytes");                                             // 4: song
  Call(L, "eventsbytes", true);                                     // 5: columns
  if (lua_istable(L, 3) != lua_istable(L, 5)) std::abort();
  if (lua_istable(L, 3)) {
    lua_pushvalue(L, 3);
    scorlane::fuzz::WalkTable(L, true);
    lua_pop(L, 1);
    lua_pushvalue(L, 5);
    scorlane::fuzz::WalkTable(L, true);
    lua_pop(L, 1);
    for (int track = 1;; ++track) {
      lua_rawgeti(L, 3, track);
      if (lua_isnil(L, -1)) break;
      lua_rawgeti(L, 5, track);
      lua_getfield(L, -1, "kind");
      if (lua_objlen(L, -1) != lua_objlen(L, -3)) std::abort();
      lua_pop(L, 3);
    }
    lua_pop(L, 1);
  }
  if (lua_istable(L, 4)) {
    if (!lua_istable(L, 3)) std::abort();  // a song's bytes always give events
    for (int track = 1;; ++track) {
      lua_rawgeti(L, 4, track);
      if (lua_isnil(L, -1)) break;
      lua_rawgeti(L, 3, track);
      if (!lua_istable(L, -1)) std::abort();
      if (SoundingNoteOns(L, lua_gettop(L)) != lua_objlen(L, -2)) std::abort();
      lua_pop(L, 2);
    }
    lua_pop(L, 1);  // the nil past the last track
  }
  const bool events = lua_istable(L, 3);
  if (events && LastTick(L, 3) >= 100000) {
    lua_close(L);
    return 0;
  }
  const uint8_t pick = size > 0 ? data[size - 1] : 0;
  Chart(L, pick, false);                                            // 6: chart
  Chart(L, pick, true);                                             // 7: in columns
  Chart(L, pick, pick & 1, true);                                   // 8-10: packed
  if (lua_istable(L, 6) != events || lua_istable(L, 7) != events || lua_istable(L, 8) != events) {
    std::abort();
  }
  if (events) {
    if (ExpertChords(L, 6, false) != ExpertChords(L, 7, true)) std::abort();
    CheckPacks(L, 8, 9, ExpertChords(L, 6, false));
    // A drum roll's ticks stand six tables below the chart: parts, drums,
    // rolls, a difficulty, single, and in columns the column.
    lua_pushvalue(L, 6);
    scorlane::fuzz::WalkTable(L, true, 0, 6);
    lua_pop(L, 1);
    lua_pushvalue(L, 7);
    scorlane::fuzz::WalkTable(L, true, 0, 6);
    lua_pop(L, 1);
  }
  lua_close(L);
  return 0;
}
