// The options the native module's chart takes after its source and whether
// that is bytes, as scorlane.chart settles them for a chart without song.ini
// or options of the caller's: for the memory-failure sweeps, which call it
// directly.
#pragma once

extern "C" {
#include <lua.h>
}

namespace scorlane::testing {

// Pushes them, asking for columns when `columns` and for the records packed
// (as under LuaJIT) when `packs`; returns their count.
inline int PushChartOptions(lua_State* L, bool columns, bool packs = false) {
  lua_pushnil(L);         // the HOPO threshold: the resolution's
  lua_pushnil(L);         // the sustain cutoff: the resolution's
  lua_pushinteger(L, 0);  // star power on 116, or 103 where there is no 116
  lua_pushinteger(L, 0);  // no chord snap
  lua_pushboolean(L, 1);  // a fret of the chord before makes a strum
  lua_pushinteger(L, 0);  // song.ini says nothing of pro drums
  lua_pushinteger(L, 0);  // nor of 5-lane drums
  lua_pushboolean(L, 0);  // no eighth-note HOPOs
  lua_pushboolean(L, columns);
  lua_pushboolean(L, packs);
  return 10;
}

}  // namespace scorlane::testing
