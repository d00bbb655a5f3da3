// A native object (a player, a stretcher) handed to Lua: a full userdata
// holding a pointer to it, null once closed, with the methods of its kind.
// The box is made before the object, so that once the object exists the only
// Lua left is storing a pointer: a memory error cannot leak it.
#pragma once

extern "C" {
#include <lua.h>
#include <lauxlib.h>
}

namespace scorlane {

struct ObjectKind {
  const char* metatable;    // the registry's name for it, also its __metatable
  const luaL_Reg* methods;  // ending with {nullptr, nullptr}
  lua_CFunction close;      // its close method, also its __gc
};

// Pushes a box holding null with the kind's metatable and returns true; or,
// when memory runs out, pushes nothing and returns false.
bool PushEmptyBox(lua_State* L, const ObjectKind& kind);

// The object of the box at 1, of the kind named `metatable` (the argument
// error for any other value); raises "METHOD: the OBJECT is closed" for a
// closed one.
void* CheckOpenBox(lua_State* L, const char* metatable, const char* method, const char* object);

// The box at 1's pointer, of the kind named `metatable`, for close and __gc.
void** CheckBox(lua_State* L, const char* metatable);

}  // namespace scorlane
