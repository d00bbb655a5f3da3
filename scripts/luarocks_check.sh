#!/usr/bin/env bash
# Installs Scorlane with `luarocks --lua-version V make` into a fresh tree for
# every Lua version, without network, then requires it from that tree under
# that version's interpreters, loads a file and reads its events through the
# native module the rock installed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh luarocks
source scripts/common.sh
work=$(mktemp -d)
trap 'rm -rf "$work" build.luarocks' EXIT

check_rock() {  # version, tree, interpreter
  local out
  out=$(eval "$(luarocks --lua-version "$1" path --tree="$2")" && SCORLANE_TREE="$2" "$3" -e '
    local scorlane = require("scorlane")
    local song = assert(scorlane.load("examples/demo.mid"))
    assert(scorlane.nativePath:find(os.getenv("SCORLANE_TREE"), 1, true), scorlane.nativePath)
    local events = assert(scorlane.events("examples/demo.mid"))
    print(#song, song.resolution, string.format("%g", scorlane.timing(song):seconds(960)),
          #events[2])' 2>&1) && [ "$out" = $'3\t480\t1\t59' ] || { echo "$out"; return 1; }
}

for version in "${LUA_VERSIONS[@]}"; do
  tree=$work/$version
  rm -rf build.luarocks
  if ! luarocks --lua-version "$version" make --deps-mode=none --tree="$tree" \
       rockspecs/scorlane-0.1.0-1.rockspec >"$work/make-$version.log" 2>&1; then
    tally_failed=$((tally_failed + 1))
    echo "FAIL luarocks --lua-version $version make:"; cat "$work/make-$version.log"
    continue
  fi
  for interpreter in $(lua_interpreters "$version"); do
    tally "$interpreter (Lua $version tree)" check_rock "$version" "$tree" "$interpreter"
  done
done
tally_report luarocks
