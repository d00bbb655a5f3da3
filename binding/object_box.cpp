/*
 * Makes the userdata that carry native pointers into Lua, and checks them on the way back.
 * PushEmptyBox runs MakeBox under protection and collects its box from a registry slot, since
 * CallProtected drops results. The caller then stores its pointer, which CheckOpenBox reads until
 * close nulls it.
 */
#include "binding/object_box.h"

#include "binding/lua_versions.h"

namespace scorlane {

namespace {

// Its address, not its value, is the registry key.
constexpr char kParkedBoxKey = 0;

// Under protection: an empty box with its metatable, parked in the registry
// for PushEmptyBox, which takes it back without allocating.
int MakeBox(lua_State* L) {
  const auto& kind = *static_cast<const ObjectKind*>(lua_touserdata(L, 1));
  lua_pushlightuserdata(L, const_cast<char*>(&kParkedBoxKey));
  *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = nullptr;
  if (luaL_newmetatable(L, kind.metatable)) {
    int count = 0;
    while (kind.methods[count].name != nullptr) ++count;
    lua_createtable(L, 0, count);
    for (const luaL_Reg* method = kind.methods; method->name != nullptr; ++method) {
      lua_pushcfunction(L, method->func);
      lua_setfield(L, -2, method->name);
    }
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, kind.close);
    lua_setfield(L, -2, "__gc");
    lua_pushstring(L, kind.metatable);
    lua_setfield(L, -2, "__metatable");
  }
  // From 5.2 on, Lua finalizes a userdata only if __gc is present when its metatable is set.
  lua_setmetatable(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return 0;
}

}  // namespace

bool PushEmptyBox(lua_State* L, const ObjectKind& kind) {
  if (CallProtected(L, MakeBox, const_cast<ObjectKind*>(&kind)) != 0) {
    lua_pop(L, 1);
    return false;
  }
  void* key = const_cast<char*>(&kParkedBoxKey);
  lua_pushlightuserdata(L, key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  // Left in the slot, the box could not be collected.
  lua_pushlightuserdata(L, key);
  lua_pushnil(L);
  lua_rawset(L, LUA_REGISTRYINDEX);  // clearing a slot allocates nothing
  return true;
}

void** CheckBox(lua_State* L, const char* metatable) {
  return static_cast<void**>(luaL_checkudata(L, 1, metatable));
}

void* CheckOpenBox(lua_State* L, const char* metatable, const char* method, const char* object) {
  void* opened = *CheckBox(L, metatable);
  // luaL_error does not return, so callers never get null.
  if (opened == nullptr) luaL_error(L, "%s: the %s is closed", method, object);
  return opened;
}

}  // namespace scorlane
