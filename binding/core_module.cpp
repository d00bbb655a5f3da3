// The module require("scorlane.core") opens: the song table and the event
// lists, from a file or from bytes held in a Lua string, read in place; and
// the event lists written back as a file; decoders of legacy texts; and
// players that sound a song through FluidSynth, and stretchers that play a
// stem at another speed through SoundTouch.
#include <cstdint>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "binding/argument_errors.h"
#include "binding/event_table.h"
#include "binding/event_writer.h"
#include "binding/note_order.h"
#include "binding/chart_binding.h"
#include "binding/player_binding.h"
#include "binding/stretcher_binding.h"
#include "binding/scorlane.h"
#include "binding/song_call.h"
#include "binding/text_decoder.h"

namespace {

// The argument at 1 as a string, strictly: a number is not taken for its
// digits. Raises the argument error, naming `function`, before anything is
// allocated.
const uint8_t* StringArgument(lua_State* L, const char* function, size_t* size) {
  if (lua_type(L, 1) != LUA_TSTRING) {
    scorlane::RaiseExpected(L, 1, function, "string");
  }
  return reinterpret_cast<const uint8_t*>(lua_tolstring(L, 1, size));
}

// load(path): Scorlane(path), the song table of a file, but nil and the
// reason where Scorlane gives no values. Never raises: a name that is no
// string is a reason too.
int Load(lua_State* L) {
  const int type = lua_type(L, 1);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) {
    lua_pushnil(L);
    lua_pushfstring(L, "a file name is a string, not %s", luaL_typename(L, 1));
    return 2;
  }
  return scorlane::PushSongOfFile(L, lua_tolstring(L, 1, nullptr),
                                  scorlane::OnFailure::kNilAndReason);
}

// loadbytes(data): the song table of the file those bytes would be.
int LoadBytes(lua_State* L) {
  size_t size = 0;
  const uint8_t* bytes = StringArgument(L, "loadbytes", &size);
  return scorlane::PushSongOfBytes(L, bytes, size, scorlane::OnFailure::kNilAndReason);
}

// The shape the options at 2 ask for: { shape = "tables" | "columns" }, or
// nil. Raises the argument error for anything else, a misspelt key included.
scorlane::EventShape ShapeOption(lua_State* L, const char* function) {
  using scorlane::EventShape;
  using scorlane::RaiseBadArgument;
  if (lua_isnoneornil(L, 2)) return EventShape::kTables;
  if (!lua_istable(L, 2)) scorlane::RaiseExpected(L, 2, function, "table of options");
  EventShape shape = EventShape::kTables;
  lua_pushnil(L);
  while (lua_next(L, 2) != 0) {
    if (lua_type(L, -2) != LUA_TSTRING || std::strcmp(lua_tostring(L, -2), "shape") != 0) {
      RaiseBadArgument(L, 2, function,
                       lua_pushfstring(L, "unknown option '%s'; the option is shape",
                                       lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2)
                                                                      : luaL_typename(L, -2)));
    }
    const char* value = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    if (value != nullptr && std::strcmp(value, "columns") == 0) {
      shape = EventShape::kColumns;
    } else if (value == nullptr || std::strcmp(value, "tables") != 0) {
      RaiseBadArgument(L, 2, function,
                       lua_pushfstring(L, "shape is 'tables' or 'columns', not %s%s%s",
                                       value ? "'" : "", value ? value : luaL_typename(L, -1),
                                       value ? "'" : ""));
    }
    lua_pop(L, 1);
  }
  return shape;
}

// events(path [, options]): every event of a file, or nil and the reason.
int Events(lua_State* L) {
  size_t size = 0;
  const char* path = reinterpret_cast<const char*>(StringArgument(L, "events", &size));
  return scorlane::PushEventsOfFile(L, path, ShapeOption(L, "events"));
}

// eventsbytes(data [, options]): every event of the file those bytes would be.
int EventsBytes(lua_State* L) {
  size_t size = 0;
  const uint8_t* bytes = StringArgument(L, "eventsbytes", &size);
  return scorlane::PushEventsOfBytes(L, bytes, size, ShapeOption(L, "eventsbytes"));
}

// newtable(narray, nhash): an empty table with room for that many entries,
// so that the Lua helpers fill their big arrays without growing them (what
// LuaJIT's table.new does). Counts that are no whole number from 0 count as 0;
// they are capped where a table's part can grow no further anyway.
int NewTable(lua_State* L) {
  constexpr lua_Number kMost = 1 << 26;
  const auto count = [L](int index) {
    const lua_Number number = lua_tonumber(L, index);
    return number >= 1 ? static_cast<int>(number < kMost ? number : kMost) : 0;
  };
  lua_createtable(L, count(1), count(2));
  return 1;
}

const luaL_Reg kFunctions[] = {
    {"load", Load},
    {"loadbytes", LoadBytes},
    {"events", Events},
    {"eventsbytes", EventsBytes},
    {"decoder", scorlane::PushTextDecoder},
    {"newtable", NewTable},
    {"sortnotes", scorlane::SortNotes},
    {"player", scorlane::NewPlayer},
    {"playerbytes", scorlane::NewPlayerOfBytes},
    {"stretcher", scorlane::NewStretcher},
    {"chart", scorlane::ReadChartOfSource},
    {nullptr, nullptr},
};

}  // namespace

extern "C" SCORLANE_EXPORT int luaopen_scorlane_core(lua_State* L) {
  lua_createtable(L, 0, sizeof(kFunctions) / sizeof(kFunctions[0]) + 1);
  for (const luaL_Reg* function = kFunctions; function->name != nullptr; ++function) {
    lua_pushcfunction(L, function->func);
    lua_setfield(L, -2, function->name);
  }
  // write and save share one worker, made now: calling it later allocates
  // nothing outside Lua's protection.
  lua_pushcfunction(L, scorlane::WriteWorker);
  lua_pushvalue(L, -1);
  lua_pushcclosure(L, scorlane::WriteEventsToString, 1);
  lua_setfield(L, -3, "write");
  lua_pushcclosure(L, scorlane::SaveEvents, 1);
  lua_setfield(L, -2, "save");
  return 1;
}
