# The Lua versions Scorlane is built and tested for, sourced by the scripts.
# One build serves Lua 5.1 and LuaJIT, which share its C interface; each later
# version has a build of its own.
LUA_VERSIONS=(5.1 5.2 5.3 5.4)

# The interpreters that run a build's Lua-level tests.
lua_interpreters() {  # version
  if [ "$1" = 5.1 ]; then echo lua5.1 luajit; else echo "lua$1"; fi
}

# Debian's packages of a version: its interpreter and its headers and library.
lua_packages() {  # version
  if [ "$1" = 5.1 ]; then echo lua5.1 liblua5.1-0-dev luajit; else echo "lua$1 liblua$1-dev"; fi
}
