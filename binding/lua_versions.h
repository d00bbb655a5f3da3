// What differs between the Lua C interfaces the binding is built for: 5.1
// (and LuaJIT, which shares it), 5.2, 5.3 and 5.4.
#pragma once

#include <cstddef>
#include <limits>
#include <type_traits>

extern "C" {
#include <lua.h>
}

namespace scorlane {

// Pushes a whole number: a Lua integer where Lua has them (5.3 and later), so
// that ticks and keys print as 480 and not 480.0; a Lua number before that.
template <typename Whole>
void PushWhole(lua_State* L, Whole value) {
  static_assert(std::is_integral<Whole>::value, "whole numbers only");
#if LUA_VERSION_NUM >= 503
  // A Lua built with 32-bit integers cannot hold every unsigned 32-bit tick.
  if constexpr (std::is_unsigned<Whole>::value && sizeof(Whole) >= sizeof(lua_Integer)) {
    if (value > static_cast<Whole>(std::numeric_limits<lua_Integer>::max())) {
      lua_pushnumber(L, static_cast<lua_Number>(value));
      return;
    }
  }
  lua_pushinteger(L, static_cast<lua_Integer>(value));
#else
  lua_pushnumber(L, static_cast<lua_Number>(value));
#endif
}

// Pushes the number the string at `index` reads as, as Lua's tonumber gives
// it (from 5.3 on an integer where it is written as one), or nil for none.
inline void PushNumberOfString(lua_State* L, int index) {
#if LUA_VERSION_NUM >= 503
  size_t size = 0;
  const char* text = lua_tolstring(L, index, &size);
  const size_t read = text == nullptr ? 0 : lua_stringtonumber(L, text);
  if (read == size + 1) return;
  if (read != 0) lua_pop(L, 1);  // a number before a zero byte: no numeral
  lua_pushnil(L);
#else
  if (lua_isnumber(L, index)) {
    lua_pushnumber(L, lua_tonumber(L, index));
  } else {
    lua_pushnil(L);
  }
#endif
}

// The length of the table at `index`, without metamethods.
inline size_t RawLength(lua_State* L, int index) {
#if LUA_VERSION_NUM >= 502
  return lua_rawlen(L, index);
#else
  return lua_objlen(L, index);
#endif
}

// Calls `function` in protected mode with `userdata` as its one argument,
// dropping its results. Returns 0, or Lua's error status with the error object
// on the stack. Allocates nothing before the protection begins: in 5.1
// lua_cpcall makes the closure inside it; from 5.2 on, a C function without
// upvalues is a light value, pushed without allocation.
inline int CallProtected(lua_State* L, lua_CFunction function, void* userdata) {
#if LUA_VERSION_NUM >= 502
  lua_pushcfunction(L, function);
  lua_pushlightuserdata(L, userdata);
  return lua_pcall(L, 1, 0, 0);
#else
  return lua_cpcall(L, function, userdata);
#endif
}

}  // namespace scorlane
