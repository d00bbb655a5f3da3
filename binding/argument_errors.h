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

// Raises the error with `detail` in the brackets.
[[noreturn]] inline void RaiseBadArgument(lua_State* L, int argument, const char* function,
                                          const char* detail) {
  luaL_error(L, "bad argument #%d to '%s' (%s)", argument, function, detail);
  std::abort();  // luaL_error does not return
}

// Raises the error that argument `argument`, at stack index `index` (the same
// unless given), is not what `expected` says.
[[noreturn]] inline void RaiseExpected(lua_State* L, int argument, const char* function,
                                       const char* expected, int index = 0) {
  luaL_error(L, "bad argument #%d to '%s' (%s expected, got %s)", argument, function, expected,
             luaL_typename(L, index == 0 ? argument : index));
  std::abort();
}

}  // namespace scorlane
