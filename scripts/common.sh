# Sourced by the scripts, never run: what they all do, written once.
#   LUA_VERSIONS, lua_interpreters V, lua_packages V   the Lua builds, from cmake/lua_versions.txt
#   as_root COMMAND...                                 runs it as root (sudo when not root)
#   JOBS                                               parallel build jobs
#   build_targets DIR "CMAKE OPTIONS" [TARGET...]      configures DIR quietly and builds
#   tally NAME COMMAND...                              runs COMMAND, counts it passed or failed
#   tally_report TITLE                                 prints "TITLE: N passed, N failed"; fails on any failure

SCORLANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LUA_VERSIONS_FILE=$SCORLANE_ROOT/cmake/lua_versions.txt

LUA_VERSIONS=()
while read -r version _; do
  [[ $version =~ ^[0-9] ]] && LUA_VERSIONS+=("$version")
done <"$LUA_VERSIONS_FILE"

_lua_version_line() {  # version
  local version rest
  while read -r version rest; do
    if [ "$version" = "$1" ]; then echo "$rest"; return; fi
  done <"$LUA_VERSIONS_FILE"
  echo "no Lua version $1 in $LUA_VERSIONS_FILE" >&2
  return 1
}

# The interpreters that run a build's Lua-level tests.
lua_interpreters() {  # version
  local line
  line=$(_lua_version_line "$1")
  echo "${line%%|*}" | xargs
}

# Debian's packages of a version: its interpreters, headers and library.
lua_packages() {  # version
  local line
  line=$(_lua_version_line "$1")
  echo "${line%%|*} ${line#*|}" | xargs
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

JOBS=$(nproc 2>/dev/null || echo 2)

build_targets() {  # dir, "cmake options", targets...
  local dir=$1 options=$2
  shift 2
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  # shellcheck disable=SC2086  # the options are words
  cmake -S "$SCORLANE_ROOT" -B "$dir" $options >/dev/null
  cmake --build "$dir" -j "$JOBS" "${targets[@]}" >/dev/null
}

tally_passed=0
tally_failed=0
tally() {  # name, command...
  local name=$1
  shift
  if "$@"; then
    tally_passed=$((tally_passed + 1))
  else
    tally_failed=$((tally_failed + 1))
    echo "FAIL $name"
  fi
}

tally_report() {  # title
  echo "$1: $tally_passed passed, $tally_failed failed"
  [ "$tally_failed" -eq 0 ]
}
