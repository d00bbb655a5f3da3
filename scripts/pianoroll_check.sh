#!/usr/bin/env bash
# Renders piano rolls of the demo song and the test files under the
# interpreters of the first Lua build, and checks that every SVG is well
# formed (xmllint) and renders (rsvg-convert to PNG).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh libxml2-utils librsvg2-bin
source scripts/common.sh
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

render() {  # interpreter, song, name
  "$1" examples/pianoroll.lua "$2" "$3.svg" && xmllint --noout "$3.svg" &&
    rsvg-convert "$3.svg" -o "$3.png" && [ -s "$3.png" ]
}

for interpreter in $(lua_interpreters "${LUA_VERSIONS[0]}"); do
  for song in examples/demo.mid tests/data/*.mid; do
    tally "$interpreter $song" render "$interpreter" "$song" "$out/$interpreter-$(basename "$song" .mid)"
  done
done
tally_report pianoroll
