#!/usr/bin/env bash
# Packs the falling-notes game as docs/game.md does (scripts/pack_love.sh), puts
# the native library beside it as a shipped game has it, and runs it under
# LÖVE 11 in a virtual X server with software rendering, in check mode (see
# examples/love/check.lua): once as a .love, once fused into one executable
# with LÖVE, each started from another folder; the .love with a SoundFont inside.
# Usage: scripts/love_check.sh [build-dir]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
# The lyric fonts: Latin, Greek and Cyrillic, and Chinese and Japanese.
scripts/install_deps.sh love xvfb xauth libgl1-mesa-dri zip fonts-dejavu-core fonts-droid-fallback
source scripts/common.sh
build_targets "$build" "" scorlane scorlane_core

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/game/scorlane" "$work/shots-love" "$work/shots-fused" "$work/elsewhere"
scripts/pack_love.sh "$work/game/falling-notes.love"
cp "$build/scorlane.so" "$work/game/"
cp "$build/scorlane/core.so" "$work/game/scorlane/"
# A fused game: LÖVE's executable with the archive appended.
cat "$(command -v love)" "$work/game/falling-notes.love" >"$work/game/falling-notes"
chmod +x "$work/game/falling-notes"
# The .love carries its own SoundFont, read from inside the archive; the fused
# game finds the system's.
cp /usr/share/sounds/sf2/sf_GMbank.sf2 "$work/soundfont.sf2"
(cd "$work" && zip -q game/falling-notes.love soundfont.sf2)

# The game runs with OpenAL's null device (no sound card); software rendering needs no GPU.
run_game() {  # shots folder, command...
  local shots=$1 status=0
  shift
  (cd "$work/elsewhere" && ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1 timeout 300 xvfb-run -a -s "-screen 0 1280x800x24" \
    "$@" --check "$shots") >"$work/log" 2>&1 || status=$?
  grep -v "^AL lib\|Could not open device" "$work/log" || true
  [ "$status" -eq 0 ] && [ "$(ls "$shots" | wc -l)" -gt 0 ]
}
tally "the .love" run_game "$work/shots-love" love "$work/game/falling-notes.love"
tally "the fused game" run_game "$work/shots-fused" "$work/game/falling-notes"
tally_report "love"
