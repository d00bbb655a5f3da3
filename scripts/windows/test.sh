#!/usr/bin/env bash
# Cross-builds scorlane.dll for Windows, 64-bit (x86_64) and 32-bit (i686), and
# runs the Windows suite of each under Wine: the reader's GoogleTest suite, the
# failing-allocator sweep, the Lua-level tests under PUC Lua 5.1 (lua.exe) and
# LuaJIT (luajit.exe), both built here from Debian's sources, and a check of the
# DLL's imports; then compares the tables each DLL gives under both hosts with
# the Linux module's. Installs what it needs (32-bit Wine among it).
# Usage: scripts/windows/test.sh [x86_64|i686 ...]   (default: both)
set -euo pipefail
cd "$(dirname "$0")/../.."
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(x86_64 i686)
source scripts/common.sh

packages=(wine wine64 libgtest-dev googletest)
for arch in "${targets[@]}"; do
  case $arch in
    x86_64) packages+=(g++-mingw-w64-x86-64) ;;
    # 32-bit Wine, and a 32-bit host compiler for LuaJIT's build tools.
    i686) packages+=(g++-mingw-w64-i686-posix wine32:i386 gcc-i686-linux-gnu libc6-dev-i386-cross) ;;
    *) echo "unknown Windows target: $arch" >&2; exit 2 ;;
  esac
done
if [[ " ${targets[*]} " == *" i686 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
fi
scripts/install_deps.sh "${packages[@]}"

# A machine whose kernel runs no 32-bit x86 programs (no IA32 emulation) runs
# neither 32-bit Wine nor the 32-bit suite: "wine" would start 32-bit Wine
# first, so 64-bit Wine is named directly, and the i686 target is left out.
wine=(wine)
runs_32bit=yes
if ! /usr/lib/wine/wine --version </dev/null >/dev/null 2>&1; then
  runs_32bit=no
  wine=(/usr/lib/wine/wine64)
  export WINELOADER=/usr/lib/wine/wine64
fi

# A Wine prefix of our own, removed at the end.
export WINEPREFIX=$(mktemp -d)
export WINEDEBUG=-all
# Start Wine's server and set the prefix up before CTest, with their input and
# output redirected: a Wine service left holding CTest's pipe would hang it.
wineserver -p </dev/null >/dev/null 2>&1
"${wine[@]}" wineboot -i </dev/null >/dev/null 2>&1
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT

source scripts/compare_tables.sh
mkdir -p build-windows
reference_tables build-windows
skipped=()
for arch in "${targets[@]}"; do
  echo "== Windows $arch =="
  dir=build-windows/$arch
  if [ "$arch" = i686 ] && [ "$runs_32bit" = no ]; then
    echo "SKIPPED: this machine runs no 32-bit x86 programs (its kernel has no IA32 emulation)"
    skipped+=("$arch")
    # The library's sources are still compiled for 32-bit Windows, warnings as
    # errors, against the Lua 5.1 headers of the x64 hosts (the same headers):
    # 32-bit sizes are where compilers warn. Linking needs the 32-bit Lua
    # hosts, whose LuaJIT build runs 32-bit programs.
    if [ -f build-windows/x86_64/hosts/include/lua.h ]; then
      cmake -S . -B "$dir/objects" -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-w64-$arch.cmake" \
        -DSCORLANE_WINDOWS_LUA="$PWD/build-windows/x86_64/hosts" -DSCORLANE_BUILD_TESTS=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
      cmake --build "$dir/objects" -j "$JOBS" \
        --target reader writer binding_core binding_export binding_module
      echo "i686: the library compiles for 32-bit Windows (not linked, not run)"
    fi
    continue
  fi
  scripts/windows/build_lua_hosts.sh "$dir/hosts" "$arch"
  cmake -S . -B "$dir/build" -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-w64-$arch.cmake" \
    -DSCORLANE_WINDOWS_LUA="$PWD/$dir/hosts" -DSCORLANE_WINE="${wine[*]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$dir/build" -j "$JOBS"
  (cd "$dir/build" && ctest --output-on-failure </dev/null)
  # The same files give the same tables through the DLL under both Windows
  # hosts as through the Linux module.
  for host in lua/lua.exe luajit/luajit.exe; do
    compare_tables build-windows "$dir/build/scorlane.dll" "${wine[@]}" "$dir/hosts/$host"
  done
done
[ ${#skipped[@]} -eq 0 ] || echo "Windows targets not run on this machine: ${skipped[*]}"
tally_report windows-vs-linux
