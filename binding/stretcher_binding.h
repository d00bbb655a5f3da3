// Stems at another speed, for Lua: stretcher(options) of the native module,
// and the methods of what it gives.
#pragma once

extern "C" {
#include <lua.h>
}

namespace scorlane {

int NewStretcher(lua_State* L);

}  // namespace scorlane
