#!/usr/bin/env bash
# Builds the library and shows what a MIDI file holds (by default the demo song).
# Usage: scripts/demo.sh [song.mid]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install_deps.sh"
source "$root/scripts/common.sh"
build_targets "$root/build" "-DCMAKE_BUILD_TYPE=RelWithDebInfo" scorlane scorlane_core
exec lua5.1 "$root/examples/demo.lua" "$@"
