// Songs played through FluidSynth, for Lua: player(path, options) and
// playerbytes(data, options) of the native module, and the methods of what
// they give.
#pragma once

extern "C" {
#include <lua.h>
}

namespace scorlane {

int NewPlayer(lua_State* L);
int NewPlayerOfBytes(lua_State* L);

}  // namespace scorlane
