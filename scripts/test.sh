#!/usr/bin/env bash
# Builds Scorlane and runs every test twice: a normal build, then one under
# AddressSanitizer and UndefinedBehaviorSanitizer, for Lua 5.1 and LuaJIT. Then
# the build of each later Lua version with its suite under both sanitizers, the
# concurrency test under ThreadSanitizer, and the Lua-level tests under
# valgrind's memcheck, LuaRocks, the piano roll and the LÖVE game. Installs what
# it needs.
# Usage: scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
scripts/install_deps.sh valgrind python3-mido fretsonfire-songs-sectoid fretsonfire-songs-muldjord

run_suite() {  # build-dir, cmake options...
  local dir=$1
  shift
  cmake -S . -B "$dir" -DSCORLANE_BUILD_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
  (cd "$dir" && ctest --output-on-failure -j "$JOBS")
}

echo "== normal build =="
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DSCORLANE_SANITIZE=ON
for version in "${LUA_VERSIONS[@]}"; do
  [ "$version" = "${LUA_VERSIONS[0]}" ] && continue  # the two builds above
  echo "== Lua $version: AddressSanitizer + UndefinedBehaviorSanitizer build =="
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite "build-asan-lua$version" -DCMAKE_BUILD_TYPE=Debug -DSCORLANE_SANITIZE=ON \
    -DSCORLANE_LUA_VERSION="$version"
done
echo "== ThreadSanitizer build: concurrent calls =="
build_targets build-tsan "-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCORLANE_TSAN=ON" binding_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/binding_tests --gtest_filter='Concurrency.*'
echo "== valgrind memcheck: Lua-level tests and the demo =="
scripts/valgrind.sh build
echo "== LuaRocks: install into a fresh tree per Lua version, require under each interpreter =="
scripts/luarocks_check.sh
echo "== Piano roll: well-formed SVG that renders =="
scripts/pianoroll_check.sh
echo "== LÖVE: the falling-notes game from its .love archive, checked on its own screen =="
scripts/love_check.sh
