#!/usr/bin/env bash
# Builds the library for one Lua and shows what a MIDI file holds (by default
# the demo song). Installs only what that build needs.
# Usage: scripts/demo.sh [--lua VERSION] [song.mid]
#   --lua 5.1 (the default; its build also serves LuaJIT) builds into build/,
#   --lua 5.2, 5.3 or 5.4 into build-lua5.X/, each run with that Lua.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/common.sh"
version=${LUA_VERSIONS[0]}
if [ "${1:-}" = "--lua" ]; then
  version=${2:?"--lua takes a version: ${LUA_VERSIONS[*]}"}
  shift 2
fi
if [[ " ${LUA_VERSIONS[*]} " != *" $version "* ]]; then
  echo "no Lua $version: the versions are ${LUA_VERSIONS[*]}" >&2
  exit 2
fi
"$root/scripts/install_deps.sh" --lua "$version"
build=$root/build
[ "$version" = "${LUA_VERSIONS[0]}" ] || build=$root/build-lua$version
build_targets "$build" "-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCORLANE_LUA_VERSION=$version" \
  scorlane scorlane_core
read -r interpreter _ <<<"$(lua_interpreters "$version")"
exec "$interpreter" "$root/examples/demo.lua" --native "$build" "$@"
