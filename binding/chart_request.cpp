/*
 * Reads the argument table of a chart call into a ChartRequest. ReadChartRequest walks the table
 * once, keeps its options and ini tables on the stack, then hands them to ReadIni and ReadOptions;
 * an option that will not do comes back as a message on the top of the stack, a good request as
 * nullptr. HeldValue keeps an option's Lua type beside its value, so that Push can give it back.
 * Strings are kept as pointers into Lua's own, so the argument table must stay reachable while the
 * request is used.
 */
#include "binding/chart_request.h"

#include <cstring>
#include <string_view>

extern "C" {
#include <lauxlib.h>
}

#include "binding/lua_versions.h"

namespace scorlane {

using chart::OptionKey;

void HeldValue::Hold(lua_State* L, int index) {
  type = lua_type(L, index);
  if (type == LUA_TNUMBER) {
    number = lua_tonumber(L, index);
#if LUA_VERSION_NUM >= 503
    // Remembers the subtype, so that an option given as 170 is pushed back as 170 and not as
    // 170.0.
    integer = lua_isinteger(L, index) != 0;
#endif
  } else if (type == LUA_TSTRING) {
    text = lua_tolstring(L, index, &size);
  } else if (type == LUA_TBOOLEAN) {
    boolean = lua_toboolean(L, index) != 0;
  }
}

void HeldValue::Push(lua_State* L) const {
  if (type == LUA_TNUMBER) {
#if LUA_VERSION_NUM >= 503
    if (integer) {
      lua_pushinteger(L, static_cast<lua_Integer>(number));
      return;
    }
#endif
    lua_pushnumber(L, number);
  } else if (type == LUA_TSTRING) {
    lua_pushlstring(L, text, size);
  } else if (type == LUA_TBOOLEAN) {
    lua_pushboolean(L, boolean);
  } else {
    lua_pushnil(L);
  }
}

namespace {

// The index of `name` in `names`, or -1.
template <size_t N>
int IndexOf(const char* const (&names)[N], const char* name) {
  for (size_t i = 0; i < N; ++i) {
    if (std::strcmp(names[i], name) == 0) return static_cast<int>(i);
  }
  return -1;
}

// The key below the top as tostring shows it, pushed; lua_next's key is
// never converted in place.
const char* PushShown(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TSTRING:
      return lua_pushfstring(L, "%s", lua_tostring(L, index));
    case LUA_TNUMBER:
#if LUA_VERSION_NUM >= 503
      if (lua_isinteger(L, index)) return lua_pushfstring(L, "%I", lua_tointeger(L, index));
#endif
      return lua_pushfstring(L, "%f", lua_tonumber(L, index));
    case LUA_TBOOLEAN:
      return lua_pushfstring(L, "%s", lua_toboolean(L, index) ? "true" : "false");
    default:
      return lua_pushfstring(L, "%s", luaL_typename(L, index));
  }
}

// The Lua type each option takes; starPowerNote takes 116, 103 or "auto".
constexpr int kOptionTypes[chart::kOptionCount] = {LUA_TNUMBER,  LUA_TNUMBER,  LUA_TNONE,
                                                   LUA_TNUMBER,  LUA_TBOOLEAN, LUA_TSTRING};

// Reads the caller's options, the table at `index`, or nil.
const char* ReadOptions(lua_State* L, int index, ChartRequest* request) {
  if (!lua_istable(L, index)) return nullptr;
  chart::GivenOptions& given = request->given;
  lua_pushnil(L);
  // `index` has to be absolute, since the key and value pushed here would shift a relative one.
  // The early returns leave both under the message, which does no harm as the caller returns only
  // the topmost results.
  while (lua_next(L, index) != 0) {
    const int option =
        lua_type(L, -2) == LUA_TSTRING ? IndexOf(chart::kOptionNames, lua_tostring(L, -2)) : -1;
    if (option < 0) return lua_pushfstring(L, "unknown option '%s'", PushShown(L, -2));
    const int type = kOptionTypes[option];
    // The type is compared strictly, so the string "170" is refused where a number is wanted.
    // LUA_TNONE lets any type through, to be checked after the loop.
    if (type != LUA_TNONE && lua_type(L, -1) != type) {
      return lua_pushfstring(L, "option %s is %s, not a %s", chart::kOptionNames[option],
                             luaL_typename(L, -1), lua_typename(L, type));
    }
    // starPowerNote = false is no option given, as in Lua's `or`.
    if (!(lua_type(L, -1) == LUA_TBOOLEAN && !lua_toboolean(L, -1) && type == LUA_TNONE)) {
      request->options[option].Hold(L, -1);
    }
    lua_pop(L, 1);
  }
  const HeldValue* held = request->options;
  const auto number = [&](OptionKey key, std::optional<double>* out) {
    const HeldValue& value = held[static_cast<int>(key)];
    if (value.type == LUA_TNUMBER) *out = value.number;
  };
  number(OptionKey::kHopoThreshold, &given.hopoThreshold);
  number(OptionKey::kSustainCutoff, &given.sustainCutoff);
  number(OptionKey::kChordSnap, &given.chordSnap);
  const HeldValue& strum = held[static_cast<int>(OptionKey::kChordFretStrum)];
  if (strum.type == LUA_TBOOLEAN) given.chordFretStrum = strum.boolean;
  const HeldValue& star = held[static_cast<int>(OptionKey::kStarPowerNote)];
  // Only these two numbers and "auto", stored as 0, are taken. The number 100, true or the string
  // "116" all go on to the message.
  if (star.type == LUA_TNUMBER && (star.number == 103 || star.number == 116)) {
    given.starPowerNote = static_cast<int>(star.number);
  } else if (star.type == LUA_TSTRING && std::string_view(star.text, star.size) == "auto") {
    given.starPowerNote = 0;
  } else if (star.type != LUA_TNIL) {
    // The loop has popped the value, so it is fetched again to be shown in the message.
    lua_getfield(L, index, "starPowerNote");
    return lua_pushfstring(L, "option starPowerNote is 116, 103 or \"auto\", not %s",
                           PushShown(L, -1));
  }
  const HeldValue& shape = held[static_cast<int>(OptionKey::kShape)];
  if (shape.type == LUA_TSTRING) {
    const std::string_view name(shape.text, shape.size);
    if (name != "tables" && name != "columns") {
      return lua_pushfstring(L, "option shape is 'tables' or 'columns', not '%s'", shape.text);
    }
    given.shape = name == "columns" ? chart::Shape::kColumns : chart::Shape::kTables;
  }
  return nullptr;
}

// Reads the song.ini values the options read from the table at `index`
// (keys in lower case, values as written), or nil.
void ReadIni(lua_State* L, int index, chart::GivenOptions* given) {
  if (!lua_istable(L, index)) return;
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    const int key =
        lua_type(L, -2) == LUA_TSTRING ? IndexOf(chart::kIniKeyNames, lua_tostring(L, -2)) : -1;
    // Unknown keys and values that are not strings are passed over without a message, unlike in
    // ReadOptions.
    if (key >= 0 && lua_type(L, -1) == LUA_TSTRING) {
      size_t size = 0;
      const char* text = lua_tolstring(L, -1, &size);
      // The text is kept even where it is no number: "170" sets both iniText and ini, "abc" only
      // iniText.
      given->iniText[key] = std::string_view(text, size);
      // A number as Lua's tonumber reads it.
      if (lua_isnumber(L, -1)) given->ini[key] = lua_tonumber(L, -1);
    }
    lua_pop(L, 1);
  }
}

}  // namespace

const char* ReadChartRequest(lua_State* L, ChartRequest* request) {
  if (!lua_istable(L, 2)) return nullptr;
  int options = 0, ini = 0;
  lua_pushnil(L);
  while (lua_next(L, 2) != 0) {
    // A key that is not a string reads as "", which matches no name. Calling lua_tostring on a
    // number key would convert it in place and confuse lua_next.
    const char* key = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "";
    if (std::strcmp(key, "bytes") == 0) {
      request->isBytes = lua_toboolean(L, -1) != 0;
    } else if (std::strcmp(key, "packs") == 0) {
      request->packs = lua_toboolean(L, -1) != 0;
    } else if (std::strcmp(key, "options") == 0 && lua_istable(L, -1)) {
      lua_pushvalue(L, -1);
      // The copy goes under the key, out of the way of the pop below and of lua_next. With two
      // arguments the key is at 3, the value at 4 and the copy at 5, so options is 5 - 2 = 3; the
      // key moves up to 4 and is on top again after the pop. An ini table found later goes to slot
      // 4 and leaves slot 3 as it was.
      options = lua_gettop(L) - 2;
      lua_insert(L, options);  // kept below the key
    } else if (std::strcmp(key, "ini") == 0 && lua_istable(L, -1)) {
      lua_pushvalue(L, -1);
      ini = lua_gettop(L) - 2;
      lua_insert(L, ini);
    }
    lua_pop(L, 1);
  }
  if (ini != 0) ReadIni(L, ini, &request->given);
  return options != 0 ? ReadOptions(L, options, request) : nullptr;
}

}  // namespace scorlane
