#!/usr/bin/env bash
# Cross-builds Scorlane for Linux on 64-bit ARM and runs its suite under
# qemu-aarch64: the reader's GoogleTest suite, the failing-allocator sweep and
# the other binding tests, the embedding host, and the Lua-level tests under
# Debian's own arm64 lua5.1 and luajit; then compares the tables of the demo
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
if [ ! -x "$root/usr/bin/luajit" ]; then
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
