#!/bin/sh
# Installs a build into a fresh prefix, then builds hosts outside the tree
# against it as users do: a C host with pkg-config's flags alone, and a C and a
# C++ host through find_package(scorlane). Each loads the demo song; a C++
# host, built both ways, writes one.
# Usage: check_installed_hosts.sh BUILD_DIR SOURCE_DIR C_COMPILER
set -eu
build=$1 source=$2 cc=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
song=$source/examples/demo.mid
script=$source/examples/host_script.lua

# pkg-config: every flag a C host needs, the C++ runtime among them.
PKG_CONFIG_PATH=$work/prefix/lib/pkgconfig
export PKG_CONFIG_PATH
# shellcheck disable=SC2046  # the flags are words
"$cc" -o "$work/pc_host" "$source/examples/static_host.c" $(pkg-config --cflags --libs --static scorlane)
"$work/pc_host" "$script" "$song" | grep "3 tracks, 42 notes"

# find_package: a project of its own, configured against the prefix.
cmake -S "$source/tests/installed_host" -B "$work/hosts" -DCMAKE_PREFIX_PATH="$work/prefix" \
      -DSCORLANE_EXAMPLES="$source/examples" -DCMAKE_C_COMPILER="$cc" >/dev/null
cmake --build "$work/hosts" >/dev/null
"$work/hosts/c_host" "$script" "$song" | grep "3 tracks, 42 notes"
"$work/hosts/cxx_host" "$song" | grep "3 tracks, 42 notes"
# A C++ host writes a song; the C++ host above reads it back.
"$work/hosts/writer_host" "$work/chord.mid"
"$work/hosts/cxx_host" "$work/chord.mid" | grep "1 tracks, 3 notes"
# And one built with pkg-config's flags alone.
# shellcheck disable=SC2046  # the flags are words
"${CXX:-c++}" -std=c++17 -o "$work/pc_writer" "$source/examples/write_song.cpp" $(pkg-config --cflags --libs --static scorlane)
"$work/pc_writer" "$work/chord2.mid"
cmp "$work/chord.mid" "$work/chord2.mid"
echo "installed hosts: 5 passed, 0 failed"
