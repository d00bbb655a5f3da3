#!/usr/bin/env bash
# Cross-builds Scorlane for Linux on 64-bit ARM and runs its suite under
# qemu-aarch64: the reader's GoogleTest suite, the failing-allocator sweep and
# the other binding tests, the embedding host, and the Lua-level tests under
# Debian's own arm64 lua5.1 and luajit (the player's through Debian's arm64
# FluidSynth); then compares the tables of the demo
# song and the test files with the x86-64 module's. The arm64 packages are
# downloaded and unpacked into a root of their own (build-arm64/root): the
# machine's own packages stay as they are. Installs what it needs.
# Usage: scripts/arm64/test.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install_deps.sh g++-aarch64-linux-gnu qemu-user libgtest-dev googletest

source scripts/common.sh

root=$PWD/build-arm64/root
# The target's packages: the first Lua build's, and what its interpreters run on.
read -ra lua_debs <<<"$(lua_packages "${LUA_VERSIONS[0]}")"
packages=("${lua_debs[@]}" liblua5.1-0 libluajit-5.1-2 libc6 libgcc-s1 libstdc++6
          libreadline8 libtinfo6)
# FluidSynth and SoundTouch, which the player and the stretcher open at run
# time, and every library they need.
packages+=(libsoundtouch1 libfluidsynth3 libasound2 libasyncns0 libbsd0 libcap2 libdb5.3 libdbus-1-3
           libdecor-0-0 libdrm2 libexpat1 libffi8 libflac12 libgbm1 libgcrypt20 libglib2.0-0
           libgomp1 libgpg-error0 libinstpatch-1.0-2 libjack-jackd2-0 liblz4-1 liblzma5 libmd0
           libmp3lame0 libmpg123-0 libogg0 libopus0 libpcre2-8-0 libpulse0 libsamplerate0
           libsdl2-2.0-0 libsndfile1 libsystemd0 libvorbis0a libvorbisenc2 libwayland-client0
           libwayland-cursor0 libwayland-egl1 libwayland-server0 libx11-6 libx11-xcb1 libxau6
           libxcb1 libxcursor1 libxdmcp6 libxext6 libxfixes3 libxi6 libxkbcommon0 libxrandr2
           libxrender1 libxss1 libzstd1)
# The root is unpacked again when the list of packages changes.
if [ "$(cat "$root/.packages" 2>/dev/null)" != "${packages[*]}" ]; then
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    as_root dpkg --add-architecture arm64
  fi
  as_root apt-get update -qq
  debs=$(mktemp -d)
  (cd "$debs" && apt-get download -qq "${packages[@]/%/:arm64}" >/dev/null 2>&1)
  rm -rf "$root"
  mkdir -p "$root"
  for deb in "$debs"/*.deb; do dpkg -x "$deb" "$root"; done
  rm -rf "$debs"
  echo "${packages[*]}" >"$root/.packages"
fi

cmake -S . -B build-arm64/build -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DSCORLANE_CROSS_ROOT="$root" -DCMAKE_BUILD_TYPE=RelWithDebInfo -Wno-dev >/dev/null
cmake --build build-arm64/build -j "$JOBS"
(cd build-arm64/build && ctest --output-on-failure -j "$JOBS")

source scripts/compare_tables.sh
reference_tables build-arm64
for interpreter in $(lua_interpreters "${LUA_VERSIONS[0]}"); do
  compare_tables build-arm64 build-arm64/build/scorlane.so qemu-aarch64 -L "$root" "$root/usr/bin/$interpreter"
done
tally_report arm64-vs-x86-64
