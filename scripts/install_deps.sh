#!/usr/bin/env bash
# Installs the Debian packages that building and testing Scorlane need, when missing.
# Usage: scripts/install_deps.sh [--lua VERSION] [extra packages...]
#   --lua VERSION   only what building for that Lua takes (no other Lua, no GoogleTest)
set -euo pipefail

source "$(dirname "$0")/common.sh"
versions=("${LUA_VERSIONS[@]}")
# FluidSynth, a General MIDI SoundFont and SoundTouch: the player and the
# stretcher open their libraries at run time, so builds need none of them;
# their tests and the game's sound do.
packages=(cmake make g++ pkg-config libfluidsynth3 csound-soundfont libsoundtouch1)
if [ "${1:-}" = "--lua" ]; then
  versions=("$2")
  shift 2
else
  packages+=(libgtest-dev)
fi
packages+=("$@")
for version in "${versions[@]}"; do
  read -ra version_packages <<<"$(lua_packages "$version")"
  packages+=("${version_packages[@]}")
done
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
as_root apt-get update -qq
as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
