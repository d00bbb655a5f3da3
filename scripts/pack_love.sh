#!/usr/bin/env bash
# Packs the falling-notes game as a .love archive: the game's files, the song it
# starts with, and the Lua module. The native library stays outside the
# archive (LÖVE cannot load one from inside it): ship scorlane.so (or .dll) and
# scorlane/core.so beside the .love or the fused executable, or in the save
# folder. Usage: scripts/pack_love.sh OUT.love
set -euo pipefail
out=$(realpath -m "${1:?usage: pack_love.sh OUT.love}")
cd "$(dirname "$0")/.."
rm -f "$out"
(cd examples/love && zip -q -r "$out" . -i '*.lua' '*.mid' '*.ttf' '*.sf2')
(cd lua && zip -q -r "$out" scorlane.lua scorlane -i '*.lua')
