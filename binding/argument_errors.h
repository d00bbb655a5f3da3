// The one shape of the errors a caller's bad argument gives:
// "bad argument #2 to 'save' (string expected, got nil)". The functions are
// named by hand: several run inside a protected call, where Lua's own
// argument error cannot tell which function the caller called.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace scorlane {

// Pushes the sentence with `detail` in the brackets.
inline const char* PushBadArgument(lua_State* L, int argument, const char* function,
                                   const char* detail) {
  return lua_pushfstring(L, "bad argument #%d to '%s' (%s)", argument, function, detail);
}

// Raises the error with `detail` in the brackets, at the line that called
// the running function where it was called from Lua.
[[noreturn]] inline void RaiseBadArgument(lua_State* L, int argument, const char* function,
                                          const char* detail) {
  luaL_where(L, 1);
  PushBadArgument(L, argument, function, detail);
  lua_concat(L, 2);
  lua_error(L);
  std::abort();  // lua_error does not return
}

// The detail of an argument that is not what `expected` says, pushed:
// "string expected, got nil". `index` is its stack index.
inline const char* PushExpected(lua_State* L, const char* expected, int index) {
  return lua_pushfstring(L, "%s expected, got %s", expected, luaL_typename(L, index));
}

// Raises the error that argument `argument`, at stack index `index` (the same
// unless given), is not what `expected` says.
[[noreturn]] inline void RaiseExpected(lua_State* L, int argument, const char* function,
                                       const char* expected, int index = 0) {
  RaiseBadArgument(L, argument, function,
                   PushExpected(L, expected, index == 0 ? argument : index));
}

// The number at stack index `index`, which argument `argument` of `function`
// gives as `what`; raises, in the words every range is said in, where it is
// no number ("rate expected, got string"), not whole where `whole` ("whole
// rate expected, got 44100.5") or outside `least`-`most` ("rate 8000-96000
// expected, got 100"; "frames 0 or more expected, got -1" where `most` is
// infinite).
inline double CheckNumberIn(lua_State* L, int index, int argument, const char* function,
                            const char* what, double least, double most, bool whole) {
  if (lua_type(L, index) != LUA_TNUMBER) {
    RaiseBadArgument(L, argument, function,
                     lua_pushfstring(L, "%s expected, got %s", what, luaL_typename(L, index)));
  }
  const double value = lua_tonumber(L, index);
  char detail[160];
  if (whole && value == value && value != std::floor(value)) {
    std::snprintf(detail, sizeof detail, "whole %s expected, got %.14g", what, value);
    RaiseBadArgument(L, argument, function, detail);
  }
  if (!(value >= least && value <= most)) {
    if (std::isinf(most)) {
      std::snprintf(detail, sizeof detail, "%s %.14g or more expected, got %.14g", what, least, value);
    } else {
      std::snprintf(detail, sizeof detail, "%s %.14g-%.14g expected, got %.14g", what, least, most,
                    value);
    }
    RaiseBadArgument(L, argument, function, detail);
  }
  return value;
}

}  // namespace scorlane
