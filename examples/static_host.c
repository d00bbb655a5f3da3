/* A host written in C that links libscorlane.a and registers Scorlane itself,
 * then runs a script that calls it:
 *
 *   cc -o static_host examples/static_host.c -Ibinding -I/usr/include/lua5.1 \
 *      build/libscorlane.a -llua5.1 -lstdc++ -lm
 *   ./static_host examples/host_script.lua examples/demo.mid
 *
 * The library is written in C++: a C host links the C++ runtime (-lstdc++)
 * and the maths library beside it. Its boundary is plain C: Scorlane(L)
 * raises no C++ exception and needs nothing else from the host. */
#include <stdio.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include "scorlane.h"

int main(int argc, char** argv) {
  lua_State* L;
  int i, status;
  if (argc < 2) {
    fprintf(stderr, "usage: %s script.lua [arguments...]\n", argv[0]);
    return 2;
  }
  L = luaL_newstate();
  if (L == NULL) return 1;
  luaL_openlibs(L);
  lua_register(L, "Scorlane", Scorlane);
  /* The script's arguments, as lua.exe gives them: arg[1] ... */
  lua_newtable(L);
  for (i = 2; i < argc; ++i) {
    lua_pushstring(L, argv[i]);
    lua_rawseti(L, -2, i - 1);
  }
  lua_setglobal(L, "arg");
  status = luaL_dofile(L, argv[1]);
  if (status != 0) fprintf(stderr, "%s\n", lua_tostring(L, -1));
  lua_close(L);
  return status == 0 ? 0 : 1;
}
