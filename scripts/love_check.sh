#!/usr/bin/env bash
# Packs examples/love as a .love archive with the Lua module inside, and runs it
# under LÖVE 11 in a virtual X server with software rendering, in check mode:
# at fixed clock times it reads its own screen back (see examples/love/check.lua).
# The native library is reached through package.cpath, as a shipped game does.
# Usage: scripts/love_check.sh [build-dir]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scripts/install_deps.sh love xvfb xauth libgl1-mesa-dri zip
source scripts/common.sh
build_targets "$build" "" scorlane scorlane_core

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/game" "$work/shots"
cp examples/love/*.lua examples/love/song.mid "$work/game/"
cp -r lua/scorlane.lua lua/scorlane "$work/game/"
(cd "$work/game" && zip -q -r ../falling-notes.love .)

# The game runs without an audio device; software rendering needs no GPU.
status=0
LUA_CPATH="$PWD/$build/?.so;;" LIBGL_ALWAYS_SOFTWARE=1 \
  timeout 300 xvfb-run -a -s "-screen 0 1280x800x24" \
  love "$work/falling-notes.love" --check "$work/shots" >"$work/log" 2>&1 || status=$?
grep -v "^AL lib\|Could not open device" "$work/log" || true
[ "$status" -eq 0 ] && [ "$(ls "$work/shots" | wc -l)" -gt 0 ]
