#!/usr/bin/env bash
# Runs the Lua-level tests and the demo under valgrind's memcheck, with both
# interpreters: any invalid read or write, use of uninitialised memory or leak fails.
# Usage: scripts/valgrind.sh [build-dir]   (a normal, non-sanitizer build; default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scripts/install_deps.sh valgrind
source scripts/common.sh
build_targets "$build" "" scorlane scorlane_core fluidsynth_stand_in

memcheck=(valgrind -q --suppressions=tests/fluidsynth.supp --leak-check=full --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect --error-exitcode=9)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
memcheck_run() {
  "${memcheck[@]}" "$@" >"$log" 2>&1 || { cat "$log"; return 1; }
}
run() { tally "under valgrind: $*" memcheck_run "$@"; }
for interpreter in $(lua_interpreters "${LUA_VERSIONS[0]}"); do
  run "$interpreter" tests/lua/result_table_test.lua "$build/scorlane.so"
  run "$interpreter" tests/lua/events_test.lua lua "$build"
  run "$interpreter" tests/lua/module_test.lua lua "$build"
  run "$interpreter" tests/lua/writer_test.lua lua "$build"
  # The player, through the stand-in FluidSynth and through FluidSynth itself.
  run "$interpreter" tests/lua/player_test.lua lua "$build" "$build/tests/fluidsynth_stand_in.so"
  run "$interpreter" tests/lua/player_test.lua lua "$build"
  for song in examples/demo.mid tests/data/*.mid; do
    run "$interpreter" examples/demo.lua "$song"
  done
done
# Speed and the stretcher run the same native code under any interpreter: once.
interpreter=$(lua_interpreters "${LUA_VERSIONS[0]}" | cut -d" " -f1)
run "$interpreter" tests/lua/player_speed_test.lua lua "$build" "$build/tests/fluidsynth_stand_in.so"
run "$interpreter" tests/lua/stretcher_test.lua lua "$build"
tally_report valgrind
