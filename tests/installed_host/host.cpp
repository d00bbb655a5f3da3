// A C++ host of the static library: registers Scorlane, loads the file named
// on the command line and prints its tracks and notes.
#include <cstdio>

#include <lua.hpp>
#include <scorlane.h>

namespace {

size_t Length(lua_State* L, int index) {
#if LUA_VERSION_NUM >= 502
  return static_cast<size_t>(lua_rawlen(L, index));
#else
  return lua_objlen(L, index);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s song.mid\n", argv[0]);
    return 2;
  }
  lua_State* L = luaL_newstate();
  if (L == nullptr) return 1;
  lua_pushcfunction(L, Scorlane);
  lua_pushstring(L, argv[1]);
  lua_call(L, 1, 1);
  if (!lua_istable(L, -1)) {
    std::printf("no song\n");
    lua_close(L);
    return 1;
  }
  size_t notes = 0;
  const size_t tracks = Length(L, -1);
  for (size_t i = 1; i <= tracks; ++i) {
    lua_rawgeti(L, -1, static_cast<int>(i));
    notes += Length(L, -1);
    lua_pop(L, 1);
  }
  std::printf("%zu tracks, %zu notes\n", tracks, notes);
  lua_close(L);
  return 0;
}
