// Shared by the fuzz targets: a walk over every key and value of a result table.
#ifndef SCORLANE_FUZZ_WALK_TABLE_H_
#define SCORLANE_FUZZ_WALK_TABLE_H_

#include <cstdlib>

extern "C" {
#include <lua.h>
}

namespace scorlane::fuzz {

// Visits every key and value below the table at the top of the stack, and
// aborts unless keys are numbers or strings and values numbers, strings or
// tables (or booleans, where they are allowed), at most `deepest` tables deep.
inline void WalkTable(lua_State* L, bool booleans, int depth = 0, int deepest = 4) {
  if (depth > deepest || !lua_checkstack(L, 4)) std::abort();
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    const int keyType = lua_type(L, -2);
    if (keyType != LUA_TNUMBER && keyType != LUA_TSTRING) std::abort();
    switch (lua_type(L, -1)) {
      case LUA_TTABLE: WalkTable(L, booleans, depth + 1, deepest); break;
      case LUA_TNUMBER: (void)lua_tonumber(L, -1); break;
      case LUA_TSTRING: (void)lua_tostring(L, -1); break;
      case LUA_TBOOLEAN:
        if (!booleans) std::abort();
        break;
      default: std::abort();
    }
    lua_pop(L, 1);
  }
}

}  // namespace scorlane::fuzz

#endif  // SCORLANE_FUZZ_WALK_TABLE_H_
