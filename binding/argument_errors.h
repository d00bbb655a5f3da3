// The one shape of the errors a caller's bad argument gives:
// "bad argument #2 to 'save' (string expected, got nil)". The functions are
// named by hand: several run inside a protected call, where Lua's own
// argument error cannot tell which function the caller called.
#pragma once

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

}  // namespace scorlane
