// libFuzzer target: the exported function in a real Lua state, from a real
// file, with a walk over every value of the result table it returns.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "binding/scorlane.h"
#include "fuzz/input_file.h"
#include "fuzz/walk_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = scorlane::fuzz::WriteInputFile(data, size);
  lua_State* L = luaL_newstate();
  lua_pushcfunction(L, Scorlane);
  lua_pushstring(L, path.c_str());
  if (lua_pcall(L, 1, LUA_MULTRET, 0) != 0) std::abort();  // it must never raise
  const int results = lua_gettop(L);
  if (results > 1) std::abort();
  if (results == 1) {
    if (!lua_istable(L, 1)) std::abort();
    scorlane::fuzz::WalkTable(L, false);
  }
  lua_close(L);
  return 0;
}
