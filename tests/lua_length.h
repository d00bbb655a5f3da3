// The length of a Lua table, under the name each Lua version gives the call.
#pragma once

#include <cstddef>

extern "C" {
#include <lua.h>
}

inline size_t RawLength(lua_State* L, int index) {
#if LUA_VERSION_NUM >= 502
  return static_cast<size_t>(lua_rawlen(L, index));
#else
  return lua_objlen(L, index);
#endif
}
