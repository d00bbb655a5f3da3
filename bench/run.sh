#!/usr/bin/env bash
# Generates the benchmark files (once), builds the benchmarks, and prints:
# Scorlane against its table-building floor under lua5.1 and LuaJIT, the event
# lists against theirs with loads from bytes and writes, the Lua module's
# helpers against the load, charts, the player's rendering and practice speed, the same files loaded by mido and
# @tonejs/midi (installed now, outside the project's build), and loads of
# hostile inputs.
# Usage: bench/run.sh [--songs N] [--no-peers] [--files DIR] [--real DIR]
# --real names a folder of real MIDI files to time as one more set (default: the
# corpus beside the project, ../shared/midi-corpus, when it is there).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
interpreters=$(lua_interpreters "${LUA_VERSIONS[0]}")
songs=2000
peers=yes
files=build-bench/files
real=../shared/midi-corpus
while [ $# -gt 0 ]; do
  case $1 in
    --songs) songs=$2; shift ;;
    --no-peers) peers=no ;;
    --files) files=$2; shift ;;
    --real) real=$2; shift ;;
  esac
  shift
done

scripts/install_deps.sh python3 libluajit-5.1-dev
if [ ! -f "$files/large.mid" ] || [ "$(ls "$files/songs" 2>/dev/null | wc -l)" -ne "$songs" ]; then
  echo "generating benchmark files in $files ..."
  rm -rf "$files"
  python3 bench/make_bench_files.py "$files" --songs "$songs"
fi
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DSCORLANE_BUILD_BENCH=ON \
  -DSCORLANE_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j "$JOBS" --target scorlane scorlane_core load_bench_lua51 load_bench_luajit events_bench_lua51 events_bench_luajit \
  hostile_inputs \
  >/dev/null

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)," \
     "$(free -g | awk '/Mem:/ {print $2}') GiB"
echo
echo "Scorlane: (a) whole call, (b) load and parse, (c) table-building floor"
[ -d "$real" ] || real=
build-bench/bench/load_bench_lua51 "$files" 15 $real | tee build-bench/scorlane-lua51.txt
build-bench/bench/load_bench_luajit "$files" 15 $real | tail -n +2 | tee build-bench/scorlane-luajit.txt

echo
echo "Event lists: (e) events(path), (f) their floor, (g) eventsbytes(data), (h) load(path),"
echo "(i) loadbytes(data), (j) write(events); Lua memory per event; (k) eventsbytes in columns, (l) their write"
build-bench/bench/events_bench_lua51 "$files" 8 $real | tee build-bench/events-lua51.txt
build-bench/bench/events_bench_luajit "$files" 8 $real | tail -n +2 | tee build-bench/events-luajit.txt
echo "The same calls as a script makes them (CPU time, one process, medians of 6 rounds), the 1M-note file:"
for interpreter in $interpreters; do
  "$interpreter" bench/bytes_bench.lua build-bench 6 "$files/notes-1m.mid" |
    if [ "$interpreter" = lua5.1 ]; then cat; else tail -n +2; fi
done | tee build-bench/bytes.txt

echo
echo "Helpers against the load of the same songs (CPU time, best round; window memory kept per note)"
song_list=$(ls "$files"/songs/*.mid | paste -sd, -)
for interpreter in $interpreters; do
  "$interpreter" bench/helpers_bench.lua lua build-bench 5 large="$files/large.mid" \
    1M="$files/notes-1m.mid" | if [ "$interpreter" = lua5.1 ]; then cat; else tail -n +2; fi
  "$interpreter" bench/helpers_bench.lua lua build-bench 3 songs="$song_list" | tail -n +2
done | tee build-bench/helpers.txt

echo
echo "Charts: scorlane.chart(path), as tables and in columns, against the load of the same files (CPU time, best of 21 rounds)"
for interpreter in $interpreters; do
  "$interpreter" bench/chart_bench.lua lua build-bench 21 /usr/share/games/fretsonfire \
    | if [ "$interpreter" = lua5.1 ]; then cat; else tail -n +2; fi
done | tee build-bench/charts.txt

echo
echo "The player: songs rendered whole through FluidSynth and sf_GMbank, 44.1 kHz stereo, in chunks"
echo "of 1,024 frames (CPU time); ! caps the polyphony at 64 voices. FluidSynth does the work, so"
echo "one interpreter shows it."
lua5.1 bench/player_bench.lua lua build-bench /usr/share/sounds/sf2/sf_GMbank.sf2 \
  song=examples/love/song.mid 100k="$files/notes-100k.mid" "1M!=$files/notes-1m.mid" 2>/dev/null \
  | tee build-bench/player.txt

echo
echo "Practice speed: the player at 0.5x and 2x over the same stretch of a song as at 1x (CPU per chunk"
echo "of 1,024 frames, best of 3), against 1x and against the song with every tempo multiplied by the"
echo "speed at 1x (the same sound); the stretcher on a stem (the game's song rendered), as times real time."
lua5.1 bench/speed_bench.lua lua build-bench /usr/share/sounds/sf2/sf_GMbank.sf2 3 120 examples/love/song.mid \
  song=examples/love/song.mid demo=examples/demo.mid 100k="$files/notes-100k.mid" 2>/dev/null \
  | tee build-bench/speed.txt

if [ "$peers" = yes ]; then
  echo
  echo "Peers, same files, equal work (notes paired with start and end, tempo map, bends)"
  scripts/install_deps.sh python3-mido
  command -v npm >/dev/null || scripts/install_deps.sh nodejs npm
  mkdir -p build-bench/peers
  if [ ! -d build-bench/peers/node_modules/@tonejs/midi ]; then
    (cd build-bench/peers && npm install --no-audit --no-fund --silent @tonejs/midi >/dev/null)
  fi
  {
    /usr/bin/python3 bench/peers/mido_peer.py "$files"
    NODE_PATH=build-bench/peers/node_modules node bench/peers/tonejs_peer.js "$files"
  } > build-bench/peers.txt
  printf '%-22s %-17s %10s %12s\n' "loader" "set" "notes" "seconds"
  for interpreter in lua51 luajit; do
    awk -v name="scorlane ($interpreter)" '$1 ~ /^lua/ && ($2 == "large" || $2 == "songs") {
        printf "%-22s %-17s %10d %12.3f\n", name, $2, $5, $6 / 1000 }' \
      "build-bench/scorlane-$interpreter.txt"
  done
  awk -F'\t' '{ printf "%-22s %-17s %10d %12.3f\n", $1, $2, $4, $5 }' build-bench/peers.txt
fi

echo
echo "Hostile inputs: load and parse (a child process each)"
build-bench/bench/hostile_inputs "$( [ -d /dev/shm ] && echo /dev/shm || echo /tmp )" 256
