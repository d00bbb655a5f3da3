#!/usr/bin/env bash
# Installs Scorlane with `luarocks --lua-version V make` into a fresh tree for
# every Lua version, without network, then requires it from that tree under
# that version's interpreters, loads a file and reads its events through the
# native module the rock installed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh luarocks
source scripts/lua_versions.sh
work=$(mktemp -d)
trap 'rm -rf "$work" build.luarocks' EXIT
passed=0
failed=0
for version in "${LUA_VERSIONS[@]}"; do
  tree=$work/$version
  rm -rf build.luarocks
  if ! luarocks --lua-version "$version" make --deps-mode=none --tree="$tree" \
       rockspecs/scorlane-0.1.0-1.rockspec >"$work/make-$version.log" 2>&1; then
    failed=$((failed + 1))
    echo "FAIL luarocks --lua-version $version make:"; cat "$work/make-$version.log"
    continue
  fi
  for interpreter in $(lua_interpreters "$version"); do
    if out=$(eval "$(luarocks --lua-version "$version" path --tree="$tree")" &&
             SCORLANE_TREE="$tree" "$interpreter" -e '
        local scorlane = require("scorlane")
        local song = assert(scorlane.load("examples/demo.mid"))
        assert(scorlane.nativePath:find(os.getenv("SCORLANE_TREE"), 1, true), scorlane.nativePath)
        local events = assert(scorlane.events("examples/demo.mid"))
        print(#song, song.resolution, string.format("%g", scorlane.timing(song):seconds(960)),
              #events[2])' 2>&1) &&
       [ "$out" = $'3\t480\t1\t59' ]; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "FAIL $interpreter (Lua $version tree): $out"
    fi
  done
done
echo "luarocks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
