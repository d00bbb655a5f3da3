// The values in a table of options that argument `argument` of `function`
// gives, each read with its value on top of the stack: the options of a
// player and of a stretcher.
#pragma once

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "binding/argument_errors.h"

namespace scorlane {

inline double NumberOption(lua_State* L, int argument, const char* function, const char* name,
                           double least, double most, bool whole) {
  return CheckNumberIn(L, -1, argument, function, name, least, most, whole);
}

inline bool BooleanOption(lua_State* L, int argument, const char* function, const char* name) {
  if (lua_type(L, -1) != LUA_TBOOLEAN) {
    RaiseBadArgument(L, argument, function,
                     lua_pushfstring(L, "%s is a boolean, not %s", name, luaL_typename(L, -1)));
  }
  return lua_toboolean(L, -1) != 0;
}

inline const char* StringOption(lua_State* L, int argument, const char* function, const char* name,
                                size_t* size) {
  if (lua_type(L, -1) != LUA_TSTRING) {
    RaiseBadArgument(L, argument, function,
                     lua_pushfstring(L, "%s is a string, not %s", name, luaL_typename(L, -1)));
  }
  return lua_tolstring(L, -1, size);
}

}  // namespace scorlane
