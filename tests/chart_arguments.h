// The request the native module's chart takes after its source, as
// scorlane.chart makes it for a chart's bytes without song.ini or options of
// the caller's but the shape: for the memory-failure sweeps, which call it
// directly.
#pragma once

extern "C" {
#include <lua.h>
}

namespace scorlane::testing {

// Pushes it, asking for columns when `columns` and for the records packed
// (as under LuaJIT) when `packs`.
inline void PushChartRequest(lua_State* L, bool columns, bool packs = false) {
  lua_createtable(L, 0, 4);
  lua_pushboolean(L, 1);
  lua_setfield(L, -2, "bytes");
  lua_pushboolean(L, packs);
  lua_setfield(L, -2, "packs");
  lua_createtable(L, 0, 1);
  lua_pushstring(L, columns ? "columns" : "tables");
  lua_setfield(L, -2, "shape");
  lua_setfield(L, -2, "options");
  lua_createtable(L, 0, 0);
  lua_setfield(L, -2, "ini");
}

}  // namespace scorlane::testing
